#pragma once
// Watching a replay in the main window: the File menu's replay items, and while watching a bar
// below the picture with pause and resume, a step, 1x/2x/4x/8x, the time and length and a
// slider to seek with. The match plays from the replay alone: the players' keys do nothing,
// the Options cannot be changed, and the settings the player had come back when the replay is
// left (Esc or New Game).

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

#include "core/platform/Random.h"
#include "core/replay/Replay.h"
#include "core/replay/ReplayRun.h"

class QAction;
class QActionGroup;
class QLabel;
class QSlider;
class QToolBar;
class TForm1;

class TReplayViewer : public QObject {
    Q_OBJECT
public:
    // Adds the replay items to Form's File menu, before Exit.
    explicit TReplayViewer(TForm1& Form);
    ~TReplayViewer() override;

    bool Watching() const { return FRun != nullptr; }
    // Starts watching Replay (a copy is kept). Replaces a replay being watched. Does nothing
    // during a match over the network, whose menu items are off then.
    void Watch(const TReplay& Replay);
    bool NetMatchOn() const;
    // Starts watching the file, or says why it cannot be played; false then.
    bool WatchFile(const QString& FileName);
    // Goes back to the player's own settings; the caller starts the next match.
    void Leave();

    // The window's timer while watching: the next ticks at the chosen speed.
    void TimerTick();
    void SetPaused(bool Paused);
    bool Paused() const { return FPaused; }
    void Step();
    void SetSpeed(int TicksPerTick);
    int Speed() const { return FSpeed; }
    // Goes to Tick; a long way is played a slice at a time between the window's other events,
    // so that no replay freezes the window.
    void Seek(std::uint32_t Tick);
    bool Seeking() const { return FSeeking.isActive(); }
    const TReplayRun* Run() const { return FRun.get(); }

    // The menu items and the bar (made when a replay is first watched), for the window and its tests.
    QAction* WatchLastMatch1 = nullptr;
    QAction* WatchReplay1 = nullptr;
    QAction* SaveReplayAs1 = nullptr;
    QToolBar* Bar = nullptr;
    QAction* PauseButton = nullptr;
    QAction* StepButton = nullptr;
    QSlider* Slider = nullptr;
    QLabel* TimeLabel = nullptr;

private:
    void WatchLastMatchClick();
    void WatchReplayClick();
    void SaveReplayAsClick();
    void BuildBar();
    void ShowBar(bool Shown);
    void Played();
    void UpdateBar();
    QString TimeText(std::uint32_t Ticks) const;

    TForm1& FForm;
    TReplay FReplay;
    std::unique_ptr<TReplayRun> FRun;
    std::optional<TRandomState> FOwnRandom;   // the game's generator as the replay found it
    bool FPaused = false;
    int FSpeed = 1;
    bool FMovingSlider = false;
    QActionGroup* FSpeeds = nullptr;
    std::uint32_t FSeekTo = 0;
    QTimer FSeeking;                          // the next slice of a long seek
};
