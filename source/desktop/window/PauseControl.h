#pragma once
// Pausing a match: the match takes the pause as an input, the game timer stops (a paused match takes no processor time), "Paused"
// shows over the picture, and resuming starts the timer afresh, so the match goes on with its
// next tick and makes up none of the time it stood still. The window pauses a running match
// by itself when it is minimised; a player comes back to the match as it was.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class QAction;
class QLabel;
class QWidget;
class TMatchLoop;
class TTimer;

class TPauseControl : public QObject {
    Q_OBJECT
public:
    // Window: the main window, watched for minimising; Loop: the window's match, which takes
    // the pause as an input; Label: shows "Paused"; Item: the checkable menu item that toggles
    // the pause.
    TPauseControl(QWidget& Window, TTimer& Timer, TMatchLoop& Loop, QLabel& Label, QAction& Item);

    bool Paused() const { return FPaused; }
    // Only a running match can be paused; a pause asked for otherwise is refused.
    void SetPaused(bool Paused);
    void Toggle() { SetPaused(!FPaused); }

    // A match starts (unpaused) or ends (a pause ends with it; the timer stays as the end left it).
    void MatchStarted();
    void MatchEnded();

    // Under a network match the pause is the match's, agreed by both machines at one tick: while
    // shared, the item, Esc and minimising ask Ask instead of pausing here, and ShowAgreed shows
    // what the machines agreed on, with Text (who paused).
    void Share(std::function<void()> Ask);
    void ShowAgreed(bool Paused, const QString& Text);
    void StopSharing();

    // Keeps "Paused" readable and centred after the picture's scale or the client area changed.
    void Fit(std::uint8_t Scale, int ClientWidth, int ClientHeight);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ShowState();
    QWidget& FWindow;
    TTimer& FTimer;
    TMatchLoop& FLoop;
    QLabel& FLabel;
    QAction& FItem;
    bool FRunning = false;
    bool FPaused = false;
    std::uint8_t FScale = 2;
    std::function<void()> FAsk;   // while shared
};
