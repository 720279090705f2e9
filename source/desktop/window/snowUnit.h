#pragma once
// The main window around a match: its timer, the picture of both playfields side by side, the
// result label, scaling, and the settings file.

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QRect>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/computer/ComputerPlayer.h"
#include "core/match/MatchLoop.h"
#include "core/match/MatchUnit.h"
#include "core/settings/Settings.h"
#include "core/match/SnowScreenUnit.h"
#include "core/platform/Bitmap.h"
#include "desktop/window/FramePicture.h"
#include "desktop/window/WindowPlacement.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPainter;
class QTransform;
class TTimer;
class TForm1;
class TNetWindow;
struct THeadlessNetOptions;
class TReplayRecorder;
class TReplayViewer;
class TPauseControl;
class TScoreBar;
class THowToPlay;
class TMenuShortcuts;

// The client area of the main window: shows the composed picture, at most one frame per
// screen refresh however often the match asks for one.
class TGameView : public QWidget {
    Q_OBJECT
public:
    explicit TGameView(TForm1* Form);
    // Asks for a frame showing the playfields as they are when it comes: at most one per screen
    // refresh, composed outside the caller, of the whole-width rows that changed on the screen.
    void RequestFrame();
    // The time between two frames: one refresh of the view's screen (60 a second where the
    // screen reports no rate, or one too slow to be believed).
    qint64 FrameNanoseconds() const;

signals:
    // Once, when the first frame has been painted.
    void FirstFrameShown();
    // After every paint.
    void FrameShown();
    // Once a frame, as it is composed: whatever else shows the match catches up now.
    void FrameComposed();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    bool event(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void ComposeFrame();
    // The whole-width rows of the client area that show the changed view rows.
    QRegion ChangedRows(const std::vector<bool>& Changed) const;
    // Whether a paint of Painted may leave the margins as the screen has them.
    bool MarginsKept(const QRegion& Painted) const;
    TForm1* FForm;
    bool FShownOnce = false;
    QRegion FUnshown;               // rows composed since they were last put on the screen
    QRegion FAsked;                 // what the last frame asked to repaint, not painted yet
    QSize FMarginsFor;              // the device client size the screen's margins were painted at
    QTimer FFramePacer;             // waits out the rest of a screen refresh
    QElapsedTimer FFrameClock;      // since the last frame was composed
};

// The window is the source of its match's inputs (this machine's keys, pads and computers) and
// watches it through the loop: every tick asks for a frame, a result shows.
class TForm1 : public QMainWindow, private TTickSource, private TMatchWatcher {
    Q_OBJECT

public:
    explicit TForm1(QWidget* Parent = nullptr);
    ~TForm1() override;

    // Handlers and operations.
    void FormCreate();
    // Dirty is the part of the client area (window coordinates) that the paint must cover.
    void FormPaint(QPainter& Painter, const QRect& Dirty, bool Margins = true);
    void FormResize();
    // Shows both views and both cursors, centred, through Painter, as the last ComposeFrame
    // left them; the margins around the picture where Dirty reaches them, unless Margins is
    // false (the screen still has them). The view composes a frame before it asks for a paint.
    void DrawScreen(QPainter& Painter, const QRect& Dirty, bool Margins = true);
    // Composes the picture of the match as it stands; one flag per view row, whether it changed
    // since the last composition.
    const std::vector<bool>& ComposeFrame();
    void NewGame();
    void Timer1Timer();
    void ReadIniFile();
    void WriteIniFile();
    void NewGame1Click();
    void Options1Click();
    void Exit1Click();
    void About1Click();
    void HowToPlay1Click();
    void ComputerPlayer1Click();
    void ComputerPlayer2Click();
    void ComputerLevelClick(TComputerLevel Level);
    void NetPlay1Click();
    // Hosts or joins a match over the network in this window (the menu, or the command line).
    void StartNetPlay(const THeadlessNetOptions& Options);
    // Shows who won and stops the match.
    void ShowResult(TMatchResult Result);
    void ShowScore1Click();
    void FullScreen1Click();
    // Saves the window's placement alone, as the game ends; a refused write is let go.
    void WriteWindowPlacement();

    // The game's settings. SetSettings puts a changed value into effect at once: the timer's
    // interval, the match's part, the sides the computer plays. The dialogs edit a copy and hand
    // it back.
    const TSettings& Settings() const { return FSettings; }
    void SetSettings(const TSettings& Settings);
    // While a network match runs its settings are the session's: SetSettings keeps them off
    // the match and its timer, and the match takes them at the tick both machines agree on.
    bool MatchSettingsHeld = false;

signals:
    // After every SetSettings: what shows the keys or the settings follows them.
    void SettingsChanged();

public:

    // The client area, in the window's own coordinates and in device pixels.
    int ClientWidth() const;
    int ClientHeight() const;
    int DeviceClientWidth() const;
    int DeviceClientHeight() const;
    // The largest whole number of pixels per cell at which the picture fits a client area of
    // Width x Height device pixels: 0 when even one pixel per cell does not fit, at most 255.
    static std::uint8_t ScaleForClient(int Width, int Height);
    // The window picture at the window's Scale: both views side by side.
    int PictureWidth() const { return 2 * Screens[1]->ScreenWidth * Scale; }
    int PictureHeight() const { return Screens[1]->ViewRows() * Scale; }
    // Sets the client area (window coordinates) by resizing the window around it.
    void SetClientSize(int Width, int Height);
    // The part of the client area (the view's coordinates) that the picture covers, where a
    // frame repaints; empty while the window is too small to show it.
    QRect PictureRect() const;

    // Controls.
    TTimer* Timer1 = nullptr;
    TBitmap CursorImage;          // the 7 x 7 cursor picture
    QLabel* Label1 = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu* File1 = nullptr;
    QAction* NewGame1 = nullptr;
    QAction* Pause1 = nullptr;            // checked while the match is paused
    QAction* Options1 = nullptr;
    QAction* ComputerPlayer1 = nullptr;   // checked while the computer plays that side
    QAction* ComputerPlayer2 = nullptr;
    QMenu* ComputerLevel1 = nullptr;                      // Easy, Normal, Hard: one checked
    std::array<QAction*, 3> ComputerLevelItems{};
    QAction* NetPlay1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* View1 = nullptr;
    QAction* ShowScore1 = nullptr;        // checked while the score shows
    QAction* FullScreen1 = nullptr;       // checked while the window fills the screen
    QAction* OpenMenu1 = nullptr;         // F10: opens the File menu
    QMenu* Help1 = nullptr;
    QAction* About1 = nullptr;
    QAction* HowToPlay1 = nullptr;        // F1: the rules and the keys as they are now
    THowToPlay* HowToPlay = nullptr;      // made when first opened
    TGameView* View = nullptr;
    TNetWindow* NetPlay = nullptr;    // the match over the network, while there is one
    TReplayRecorder* Recorder = nullptr;  // keeps every match played
    TReplayViewer* Viewer = nullptr;      // plays a kept match back
    QLabel* PausedLabel = nullptr;
    TScoreBar* ScoreBar = nullptr;
    TPauseControl* Pause = nullptr;

    // The match, and its fields under the names the window uses.
    TMatch Match;
    // The one place the window's match is ticked, and takes its settings and pauses.
    TMatchLoop Loop{Match};
    std::array<TScreenBox, 3>& Screens = Match.Screens;   // [1] left, [2] right
    std::array<bool, 3>& MoveSkip = Match.MoveSkip;
    TComputerSides Computers;                                               // the sides the computer plays
    float& Hue = Match.Hue;

    // Fields of the window.
    // Where Qt hands over its backing store the picture is enlarged straight into it; elsewhere
    // a band of cell rows at a time, small enough to stay in the processor's cache, is
    // enlarged here and shown as soon as it is complete.
    TBitmap BackBuffer;             // PictureWidth() wide, a band of cell rows high
    std::uint8_t Scale = 0;
    TBitmap CursorBitmap;
    bool Resizing = false;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void SizeBackBuffer();
    void BuildCursorBitmap();
    bool EnlargeIntoDevice(QPainter& Painter, const QTransform& Device, const QRect& Picture);
    // Each player's command for this tick: from the keys and pads, or from the computer.
    TTickCommands CheckKeyPress();
    TTickInput NextInput(const TMatch& Match) override;
    void Ticked(const TMatch& Match, const TTickCommands& Commands, TMatchResult Result) override;
    void ComputerPlayerClick(int Player, const QAction* Item);
    // The Options and Controls dialogs edit what this window hands them and hand it back here.
    void ServeSettingsDialogs();
    TSettings FSettings;
    QColor FBrush;                  // the button face, for the margins around the picture
    bool FShown = false;
    QSize FClientRequest;           // the client size FormCreate asked for
    int FBandRows = 1;              // the cell rows of a band
    QImage FBand;                   // BackBuffer's pixels as Qt shows them (no copy)
    TFramePicture FFrame;           // what the window shows, one pixel per cell
    std::unique_ptr<TMenuShortcuts> FShortcuts;   // the menu's keys, less those the players have
};

extern TForm1* Form1;
