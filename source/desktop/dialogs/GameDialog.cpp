#include "desktop/dialogs/GameDialog.h"

#include <QHideEvent>
#include <QKeyEvent>
#include <QShowEvent>

#include "desktop/window/Forms.h"

TGameDialog::TGameDialog(QWidget* Parent, int ClientWidth, int ClientHeight)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::CustomizeWindowHint)
{
    setFixedSize(ClientWidth, ClientHeight);
    setFont(GameFont(QStringLiteral("MS Sans Serif"), 11));
}

void TGameDialog::Centre(const QMargins& Frame)
{
    FCentredFrame = Frame;
    CentreOnScreen(this, Frame);
}

void TGameDialog::showEvent(QShowEvent* Event)
{
    if (!Event->spontaneous()) {
        // A window manager frames a window only once it is on the screen, so before the first
        // show the frame is unknown; the main window's, on the screen already, is the best guess.
        QMargins Frame = FrameMargins(this);
        if (Frame.isNull() && parentWidget())
            Frame = FrameMargins(parentWidget()->window());
        Centre(Frame);
    }
    QDialog::showEvent(Event);
}

bool TGameDialog::event(QEvent* Event)
{
    // By the first paint the window manager has told the real frame; a guess that was wrong is
    // put right at once, so the first show ends where every later one starts. A move by the
    // user keeps the frame and is left alone.
    if (Event->type() == QEvent::Paint && isVisible() && FrameMargins(this) != FCentredFrame)
        Centre(FrameMargins(this));
    return QDialog::event(Event);
}

void TGameDialog::hideEvent(QHideEvent* Event)
{
    QDialog::hideEvent(Event);
    if (!Event->spontaneous() && OnHide)
        OnHide();
}

void TGameDialog::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        Event->accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}
