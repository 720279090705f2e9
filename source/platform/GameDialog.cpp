/*
 * A dialog of fixed size that centres itself when the program shows it, runs OnHide after the
 * program hides it, and swallows Escape.
 */
#include "GameDialog.h"

#include <QHideEvent>
#include <QKeyEvent>
#include <QShowEvent>

#include "Forms.h"

TGameDialog::TGameDialog(QWidget* Parent, int ClientWidth, int ClientHeight)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::CustomizeWindowHint)
{
    setFixedSize(ClientWidth, ClientHeight);
    setFont(GameFont(QStringLiteral("MS Sans Serif"), 11));
}

void TGameDialog::showEvent(QShowEvent* Event)
{
    // Spontaneous events come from the window system, as when a minimised window returns; the
    // dialog then keeps its place.
    if (!Event->spontaneous())
        CentreOnScreen(this);
    QDialog::showEvent(Event);
}

void TGameDialog::hideEvent(QHideEvent* Event)
{
    QDialog::hideEvent(Event);
    if (!Event->spontaneous() && OnHide)
        OnHide();
}

void TGameDialog::keyPressEvent(QKeyEvent* Event)
{
    // QDialog would close on Escape.
    if (Event->key() == Qt::Key_Escape) {
        Event->accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}
