#pragma once
// A button whose text changes (Pause and Resume) keeps one width, so that the buttons beside it
// stay where the player's pointer expects them.

#include <QStringList>

class QWidget;

// Gives Button at least the width that the widest of Texts needs; its text is left as it is.
void KeepWidthForTexts(QWidget& Button, const QStringList& Texts);
