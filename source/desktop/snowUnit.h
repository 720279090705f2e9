#pragma once
// The main window around a match: its timer, the picture of both playfields side by side, the
// result label, scaling, and the settings file.

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

#include "core/ComputerPlayer.h"
#include "core/MatchUnit.h"
#include "core/PlayerKeys.h"
#include "core/SnowScreenUnit.h"
#include "core/Bitmap.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPainter;
class TTimer;
class TForm1;

// The client area of the main window: shows the composed picture, at most one frame per
// screen refresh however often the match asks for one.
class TGameView : public QWidget {
    Q_OBJECT
public:
    explicit TGameView(TForm1* Form);
    // Asks for a frame showing the playfields as they are when it is painted.
    void RequestFrame();

signals:
    // Once, when the first frame has been painted.
    void FirstFrameShown();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    bool event(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void UpdatePicture();
    TForm1* FForm;
    bool FFramePending = false;     // an update is asked for and not painted yet
    bool FShownOnce = false;
    QTimer FFramePacer;             // waits out the rest of a screen refresh; every paint stops it
    QElapsedTimer FFrameClock;      // since the last frame was shown
};

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(QWidget* Parent = nullptr);
    ~TForm1() override;

    // Handlers and operations.
    void FormCreate();
    // Dirty is the part of the client area (window coordinates) that the paint must cover.
    void FormPaint(QPainter& Painter, const QRect& Dirty);
    void FormResize();
    // Composes both views and both cursors and shows them, centred, through Painter; the
    // margins around the picture only where Dirty reaches them.
    void DrawScreen(QPainter& Painter, const QRect& Dirty);
    void NewGame();
    void Timer1Timer();
    void ReadIniFile();
    void WriteIniFile();
    void NewGame1Click();
    void Options1Click();
    void Exit1Click();
    void About1Click();
    void ComputerPlayer1Click();
    void ComputerPlayer2Click();
    void ComputerLevelClick(TComputerLevel Level);
    // The level of every computer, and the menu's check mark on it.
    void SetComputerLevel(TComputerLevel Level);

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
    QAction* Options1 = nullptr;
    QAction* ComputerPlayer1 = nullptr;   // checked while the computer plays that side
    QAction* ComputerPlayer2 = nullptr;
    QMenu* ComputerLevel1 = nullptr;                      // Easy, Normal, Hard: one checked
    std::array<QAction*, 3> ComputerLevelItems{};
    QAction* N1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* About1 = nullptr;
    TGameView* View = nullptr;

    // The match, and its fields under the names the dialogs and the settings file use.
    TMatch Match;
    std::array<std::unique_ptr<TSnowScreen>, 3>& Screens = Match.Screens;   // [1] left, [2] right
    std::array<bool, 3>& MoveSkip = Match.MoveSkip;
    TPlayerKeys Keys = DefaultKeys;                                         // [player 1..2][action 1..6]
    TComputerSides Computers;                                               // the sides the computer plays
    std::int16_t& ElevationRate = Match.ElevationRate;
    std::uint8_t& NumSurfaces = Match.NumSurfaces;
    bool& Sabotage = Match.Sabotage;
    bool& MultiColor = Match.MultiColor;
    float& Hue = Match.Hue;

    // Fields of the window.
    // The window picture is composed a band of cell rows at a time, small enough to stay in
    // the processor's cache, and each band is shown as soon as it is complete.
    TBitmap BackBuffer;             // PictureWidth() wide, a band of cell rows high
    std::uint8_t Scale = 0;
    TBitmap CursorBitmap;
    bool Resizing = false;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void SizeBackBuffer();
    void BuildCursorBitmap();
    void ComposeBand(int FirstRow, int Rows);
    void DrawCursor(QPainter& Painter, const TSnowScreen& Screen, QPoint Origin);
    void ShowResult(TMatchResult Result);
    // Each player's command for this tick: from the keys and pads, or from the computer.
    TTickCommands CheckKeyPress();
    void ComputerPlayerClick(int Player, const QAction* Item);
    QColor FBrush;                  // the button face, for the margins around the picture
    bool FShown = false;
    QSize FClientRequest;           // the client size FormCreate asked for
    int FBandRows = 1;              // the cell rows of a band
    QImage FBand;                   // BackBuffer's pixels as Qt shows them (no copy)
    QImage FCursor;                 // CursorBitmap with its see-through pixels transparent
};

extern TForm1* Form1;
