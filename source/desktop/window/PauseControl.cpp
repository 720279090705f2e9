/*
 * Turns a request to pause into a toggle input for the loop, a stopped or started timer, and a
 * label and menu item brought into line by ShowState. The menu item and the minimise event both go
 * through SetPaused. While FAsk is set, SetPaused only passes a wish for change on to it, and the
 * state moves when ShowAgreed is called.
 */
#include "desktop/window/PauseControl.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QWidget>

#include "core/match/MatchLoop.h"
#include "desktop/window/PictureLabel.h"
#include "desktop/window/Timer.h"

TPauseControl::TPauseControl(QWidget& Window, TTimer& Timer, TMatchLoop& Loop, QLabel& Label, QAction& Item)
    : QObject(&Window), FWindow(Window), FTimer(Timer), FLoop(Loop), FLabel(Label), FItem(Item)
{
    FLabel.setText(QStringLiteral("Paused"));
    FItem.setCheckable(true);
    connect(&FItem, &QAction::toggled, this, [this](bool Checked) { SetPaused(Checked); });
    FWindow.installEventFilter(this);
    ShowState();
}

void TPauseControl::SetPaused(bool Paused)
{
    if (FAsk) {
        if (Paused != FPaused)
            FAsk();
        ShowState();   // the item shows the agreed state until the machines agree on another
        return;
    }
    // With no match running FPaused is already false, so the refused request changes nothing and
    // ShowState unchecks the item again.
    if (Paused && !FRunning)
        Paused = false;
    if (Paused != FPaused) {
        FPaused = Paused;
        // The input flips the pause rather than setting it, so it goes out only on a real change;
        // a repeat would undo it.
        FLoop.Take(TTickInput{.TogglePause = true});
        // A fresh start: the next tick comes one whole interval after the resume.
        FTimer.SetEnabled(!Paused);
    }
    ShowState();
}

void TPauseControl::MatchStarted()
{
    FRunning = true;
    FPaused = false;
    FLoop.Restart();
    ShowState();
}

void TPauseControl::MatchEnded()
{
    FRunning = false;
    FPaused = false;
    FLoop.Restart();
    ShowState();
}

void TPauseControl::Share(std::function<void()> Ask)
{
    FAsk = std::move(Ask);
    FRunning = true;
    FPaused = false;
    FLabel.setText(QStringLiteral("Paused"));
    ShowState();
}

void TPauseControl::ShowAgreed(bool Paused, const QString& Text)
{
    if (!FAsk)
        return;
    FPaused = Paused;
    FLabel.setText(Text);
    ShowState();
}

void TPauseControl::StopSharing()
{
    // Without this guard a call while nothing is shared would end a local match.
    if (!FAsk)
        return;
    FAsk = nullptr;
    FLabel.setText(QStringLiteral("Paused"));
    MatchEnded();
}

void TPauseControl::Fit(std::uint8_t Scale, int ClientWidth, int ClientHeight)
{
    FScale = Scale;
    FitPictureLabel(FLabel, Scale, ClientWidth, ClientHeight);
}

void TPauseControl::ShowState()
{
    {
        // setChecked emits toggled, which would lead back into SetPaused from here.
        const QSignalBlocker Quiet(FItem);
        FItem.setChecked(FPaused);
    }
    FItem.setEnabled(FRunning);
    if (FPaused) {
        const QWidget* Client = FLabel.parentWidget();
        // Fitted at each showing, since the text, and with it the centred position, may have
        // changed.
        Fit(FScale, Client ? Client->width() : 0, Client ? Client->height() : 0);
        FLabel.raise();
    }
    FLabel.setVisible(FPaused);
}

bool TPauseControl::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == &FWindow && Event->type() == QEvent::WindowStateChange && FWindow.isMinimized())
        SetPaused(true);
    return QObject::eventFilter(Watched, Event);
}
