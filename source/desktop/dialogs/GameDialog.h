#pragma once
// The game's dialogs: a fixed frame with a close button, centred on the screen, frame included,
// at every show, no Escape (there is no Cancel), and a hide event that runs only when the
// dialog really goes away, not when the window system minimises it.

#include <QDialog>
#include <QMargins>
#include <functional>

class TGameDialog : public QDialog {
    Q_OBJECT
public:
    TGameDialog(QWidget* Parent, int ClientWidth, int ClientHeight);

    std::function<void()> OnHide;

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    void Centre(const QMargins& Frame);
    // The frame that the last centring went by.
    QMargins FCentredFrame;
};
