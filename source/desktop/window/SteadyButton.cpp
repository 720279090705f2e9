/*
 * Measures the button by giving it each text in turn, then puts the shown text back.
 */
#include "desktop/window/SteadyButton.h"

#include <QAbstractButton>
#include <QWidget>
#include <algorithm>

void KeepWidthForTexts(QWidget& Button, const QStringList& Texts)
{
    auto* Labelled = qobject_cast<QAbstractButton*>(&Button);
    if (Labelled == nullptr)
        return;
    const QString Shown = Labelled->text();
    // Starting from the present minimum means a wider one set earlier is kept.
    int Widest = Button.minimumWidth();
    for (const QString& Text : Texts) {
        Labelled->setText(Text);
        Widest = std::max(Widest, Button.sizeHint().width());
    }
    Labelled->setText(Shown);
    Button.setMinimumWidth(Widest);
}
