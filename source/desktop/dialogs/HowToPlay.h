#pragma once
// Help > How to Play: the rules in a few lines, both players' keys as they are bound now, the
// controllers, what the score shows and the game's own keys, as plain text that scrolls in a
// window small enough for any screen. The text follows the settings while the window is open.

#include <QDialog>
#include <QString>

#include "core/settings/Settings.h"

class QAction;
class QPlainTextEdit;
class TForm1;

// The game's own commands and the keys they have now (none while the players take them all).
struct TGameCommandKeys {
    QString Pause, NewGame, FullScreen, Menu, Help;
};

// The whole text of the window for these settings and command keys.
QString HowToPlayText(const TSettings& Settings, const TGameCommandKeys& Commands);

class THowToPlay : public QDialog {
    Q_OBJECT
public:
    explicit THowToPlay(TForm1& Form);

    // Writes the text anew from the window's settings and menu items.
    void Refresh();

    QPlainTextEdit* Text = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    TForm1& FForm;
};
