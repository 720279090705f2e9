#include "desktop/window/snowUnit.h"

#include <QAction>
#include <QActionGroup>
#include <QBackingStore>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "desktop/dialogs/AboutUnit.h"
#include "desktop/dialogs/HowToPlay.h"
#include "desktop/dialogs/ControlsUnit.h"
#include "desktop/dialogs/OptionsUnit.h"
#include "desktop/window/Forms.h"
#include "core/platform/IniFile.h"
#include "core/platform/KeyState.h"
#include "desktop/input/Input.h"
#include "desktop/net/NetDialog.h"
#include "desktop/net/NetWindow.h"
#include "desktop/replay/ReplayRecorder.h"
#include "desktop/replay/ReplayViewer.h"
#include "core/platform/Random.h"
#include "desktop/window/Randomize.h"
#include "desktop/window/Timer.h"
#include "desktop/window/PauseControl.h"
#include "desktop/window/PictureLabel.h"
#include "desktop/window/ScoreBar.h"
#include "desktop/window/ShortcutGate.h"
#include "desktop/window/MenuFocus.h"
#include "desktop/window/MenuShortcuts.h"
#include "desktop/window/OtherCopies.h"

TForm1* Form1 = nullptr;

namespace {

constexpr TColor Black = RGBColor(0, 0, 0);
constexpr TColor Lime = RGBColor(0, 255, 0);

// The size of one band of the window picture: small enough to stay in the processor's cache
// between composing it and showing it.
constexpr int BandBytes = 256 * 1024;

// A lime cross with arms of three pixels and an empty centre, on black (see-through).
void BuildCursorImage(TBitmap& Image)
{
    Image.SetSize(7, 7);
    Image.Fill(Black);
    for (int I = 0; I < 7; ++I) {
        if (I == 3)
            continue;
        Image.FillRect(3, I, 4, I + 1, Lime);
        Image.FillRect(I, 3, I + 1, 4, Lime);
    }
    Image.Transparent = true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The client area.

TGameView::TGameView(TForm1* Form) : QWidget(Form), FForm(Form)
{
    // The view paints every pixel itself: the picture and the button-face margins.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(0, 0);
    FFramePacer.setSingleShot(true);
    FFramePacer.setTimerType(Qt::PreciseTimer);
    connect(&FFramePacer, &QTimer::timeout, this, [this] {
        ComposeFrame();
        emit FrameComposed();
        if (FUnshown.isEmpty())
            return;
        FAsked += FUnshown;
        update(FUnshown);
    });
}

void TGameView::paintEvent(QPaintEvent* Event)
{
    const QRegion& Painted = Event->region();
    bool OnScreen = false;
    {
        QPainter Painter(this);
        QBackingStore* Store = window()->backingStore();
        OnScreen = Store && Painter.paintEngine() && Painter.paintEngine()->paintDevice() == Store->paintDevice();
        // A paint that only puts the last frame's rows on the screen shows that frame as it was
        // composed; anything else (an expose, a resize, a grab) shows the match as it is now.
        const bool AskedFrame = OnScreen && !FAsked.isEmpty() && (Painted - FAsked).isEmpty();
        if (!AskedFrame)
            ComposeFrame();
        const bool Margins = !AskedFrame || !MarginsKept(Painted);
        FForm->FormPaint(Painter, Event->rect(), Margins);
        if (OnScreen && Margins)
            FMarginsFor = QSize(FForm->DeviceClientWidth(), FForm->DeviceClientHeight());
    }
    if (OnScreen) {
        FUnshown -= Painted;
        FAsked -= Painted;
    }
    // Rows this paint did not put on the screen come with the next frame, in its turn.
    if (!FUnshown.isEmpty())
        RequestFrame();
    emit FrameShown();
    if (!FShownOnce) {
        FShownOnce = true;
        emit FirstFrameShown();
    }
}

bool TGameView::MarginsKept(const QRegion& Painted) const
{
    if (FMarginsFor != QSize(FForm->DeviceClientWidth(), FForm->DeviceClientHeight()))
        return false;
    // A see-through label over a margin is drawn again over what the paint leaves there.
    const QRect Picture = FForm->PictureRect();
    for (const QObject* Child : children()) {
        const auto* Widget = qobject_cast<const QWidget*>(Child);
        if (Widget && Widget->isVisible() && !Picture.contains(Widget->geometry()) && Painted.intersects(Widget->geometry()))
            return false;
    }
    return true;
}

qint64 TGameView::FrameNanoseconds() const
{
    const QScreen* Shown = screen();
    const qreal Refresh = Shown && Shown->refreshRate() >= 30 ? Shown->refreshRate() : 60.0;
    return static_cast<qint64>(1e9 / Refresh);
}

void TGameView::RequestFrame()
{
    // A tick may come every millisecond: it only arms the pacer, which composes one frame from
    // the playfields as they are when a refresh has passed since the last.
    if (FFramePacer.isActive())
        return;
    const qint64 FrameTime = FrameNanoseconds();
    const qint64 Since = FFrameClock.isValid() ? FFrameClock.nsecsElapsed() : FrameTime;
    FFramePacer.start(Since >= FrameTime ? 0 : static_cast<int>((FrameTime - Since + 999'999) / 1'000'000));
}

void TGameView::ComposeFrame()
{
    FFrameClock.start();
    if (FForm->PictureRect().isEmpty())
        return;
    FUnshown += ChangedRows(FForm->ComposeFrame());
    // Only what a paint can reach: a row left outside would be asked for again and again.
    FUnshown &= rect();
}

QRegion TGameView::ChangedRows(const std::vector<bool>& Changed) const
{
    if (FForm->PictureRect().isEmpty())
        return {};
    // The rows that changed, across the whole client area: the display server copies whole
    // rows of a window much faster than the middle part of each. A gap of a few unchanged
    // rows costs less to copy than a request of its own.
    constexpr int JoinedGap = 2;
    const int Scale = FForm->Scale;
    const int Top = (FForm->DeviceClientHeight() - FForm->PictureHeight()) / 2;
    const qreal Ratio = devicePixelRatioF();
    QRegion Rows;
    const int Count = static_cast<int>(Changed.size());
    for (int Row = 0; Row < Count;) {
        if (!Changed[static_cast<std::size_t>(Row)]) {
            ++Row;
            continue;
        }
        int End = Row + 1;
        for (int Gap = 0; End + Gap < Count && Gap <= JoinedGap;)
            if (Changed[static_cast<std::size_t>(End + Gap)]) {
                End += Gap + 1;
                Gap = 0;
            } else {
                ++Gap;
            }
        Rows += QRectF(0, (Top + Row * Scale) / Ratio, width(), (End - Row) * Scale / Ratio).toAlignedRect();
        Row = End;
    }
    return Rows;
}

void TGameView::resizeEvent(QResizeEvent*)
{
    // Rows asked for at the old size mean nothing at the new one: all of the view is painted anew.
    FAsked = QRegion();
    FUnshown = rect();
    FForm->FormResize();
}

bool TGameView::event(QEvent* Event)
{
    // A player's key, or a combination with one, plays and is no shortcut; neither is a bare
    // Alt, which would take the keyboard to the menu bar (the menu bar watches for an Alt
    // whose shortcut override nobody took). F10 and Alt with a menu's letter open the menus.
    if (Event->type() == QEvent::ShortcutOverride) {
        const auto* Key = static_cast<QKeyEvent*>(Event);
        if (Key->key() == Qt::Key_Alt || Key->key() == Qt::Key_Meta || PlayersHaveKey(FForm->Settings().Keys, *Key)) {
            Event->accept();
            return true;
        }
        return QWidget::event(Event);
    }
    // Tab and Backtab are player keys like any other here, not a move of the focus.
    if (Event->type() == QEvent::KeyPress) {
        const int Key = static_cast<QKeyEvent*>(Event)->key();
        if (Key == Qt::Key_Tab || Key == Qt::Key_Backtab) {
            Event->accept();
            return true;
        }
    }
    return QWidget::event(Event);
}

void TGameView::keyPressEvent(QKeyEvent* Event)
{
    // The keyboard is polled each tick; key events end here so that nothing else acts on them.
    Event->accept();
    // While a replay plays, Esc leaves it and Space pauses it; no other key does anything.
    if (FForm->Viewer->Watching()) {
        if (Event->key() == Qt::Key_Escape && !Event->isAutoRepeat())
            FForm->NewGame1Click();
        else if (Event->key() == Qt::Key_Space && !Event->isAutoRepeat())
            FForm->Viewer->SetPaused(!FForm->Viewer->Paused());
        return;
    }
    // With a result shown, Enter or Space starts the next match, unless a player has that key.
    const int Key = Event->key();
    // So does it after a match over the network, as a rematch, also one that ended without a
    // result shown.
    const bool Rematch = FForm->NetPlay != nullptr && FForm->NetPlay->Net().CanAskRematch();
    if ((Key == Qt::Key_Return || Key == Qt::Key_Enter || Key == Qt::Key_Space) && !Event->isAutoRepeat() &&
        (FForm->Label1->isVisible() || Rematch) && !PlayersHaveKey(FForm->Settings().Keys, *Event))
        FForm->NewGame1Click();
}

// ---------------------------------------------------------------------------------------------
// The main window.

TForm1::TForm1(QWidget* Parent) : QMainWindow(Parent)
{
    setWindowTitle(QStringLiteral("Frostvel"));
    setFont(GameFont(QStringLiteral("MS Sans Serif"), 11));

    Timer1 = new TTimer(this);
    Timer1->SetInterval(FSettings.Setup.GameSpeed);
    Timer1->OnTimer = [this] { Timer1Timer(); };

    BuildCursorImage(CursorImage);

    View = new TGameView(this);
    setCentralWidget(View);

    Label1 = MakePictureLabel(View);
    Label1->setText(QStringLiteral("Label1"));
    PausedLabel = MakePictureLabel(View);

    // The commands a player reaches for have keys, shown beside them; the players' keys come
    // first (TGameView::event).
    MainMenu1 = menuBar();
    File1 = MainMenu1->addMenu(QStringLiteral("&File"));
    NewGame1 = File1->addAction(QStringLiteral("New Game"), this, [this] { NewGame1Click(); });
    NewGame1->setShortcuts({QKeySequence(Qt::Key_F2), QKeySequence(Qt::CTRL | Qt::Key_N)});
    Options1 = File1->addAction(QStringLiteral("Options"), this, [this] { Options1Click(); });
    Pause1 = File1->addAction(QStringLiteral("Pause"));
    Pause1->setShortcuts({QKeySequence(Qt::Key_Pause), QKeySequence(Qt::Key_Escape)});
    ComputerPlayer1 = File1->addAction(QStringLiteral("Computer Plays Player 1"), this,
                                       [this] { ComputerPlayer1Click(); });
    ComputerPlayer1->setCheckable(true);
    ComputerPlayer2 = File1->addAction(QStringLiteral("Computer Plays Player 2"), this,
                                       [this] { ComputerPlayer2Click(); });
    ComputerPlayer2->setCheckable(true);
    ComputerLevel1 = File1->addMenu(QStringLiteral("Computer Level"));
    auto* Levels = new QActionGroup(ComputerLevel1);
    const QString LevelNames[] = {QStringLiteral("Easy"), QStringLiteral("Normal"), QStringLiteral("Hard")};
    for (std::size_t I = 0; I < ComputerLevelItems.size(); ++I) {
        const auto Level = static_cast<TComputerLevel>(I);
        ComputerLevelItems[I] = ComputerLevel1->addAction(LevelNames[I], this, [this, Level] { ComputerLevelClick(Level); });
        ComputerLevelItems[I]->setCheckable(true);
        Levels->addAction(ComputerLevelItems[I]);
    }
    N1 = File1->addSeparator();
    Exit1 = File1->addAction(QStringLiteral("Exit"), this, [this] { Exit1Click(); });
    Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    View1 = MainMenu1->addMenu(QStringLiteral("&View"));
    ShowScore1 = View1->addAction(QStringLiteral("Show Score"), this, [this] { ShowScore1Click(); });
    ShowScore1->setCheckable(true);
    FullScreen1 = View1->addAction(QStringLiteral("Full Screen"), this, [this] { FullScreen1Click(); });
    FullScreen1->setCheckable(true);
    FullScreen1->setShortcut(QKeySequence(Qt::Key_F11));
    Help1 = MainMenu1->addMenu(QStringLiteral("&Help"));
    HowToPlay1 = Help1->addAction(QStringLiteral("How to Play"), this, [this] { HowToPlay1Click(); });
    HowToPlay1->setShortcut(QKeySequence(Qt::Key_F1));
    About1 = Help1->addAction(QStringLiteral("About"), this, [this] { About1Click(); });
    OpenMenu1 = new QAction(this);
    OpenMenu1->setShortcut(QKeySequence(Qt::Key_F10));
    connect(OpenMenu1, &QAction::triggered, this, [this] { MainMenu1->setActiveAction(File1->menuAction()); });
    addAction(OpenMenu1);

    ScoreBar = new TScoreBar(Match, MainMenu1);
    MainMenu1->setCornerWidget(ScoreBar, Qt::TopRightCorner);
    // The score changes with nearly every tick: it is shown once a frame, beside the picture.
    connect(View, &TGameView::FrameComposed, ScoreBar, &TScoreBar::Refresh);
    Pause = new TPauseControl(*this, *Timer1, Loop, *PausedLabel, *Pause1);

    Recorder = new TReplayRecorder(this);
    // The recorder first: a match that ends is kept before its result shows.
    Loop.Watch(*Recorder);
    Loop.Watch(*this);
    Viewer = new TReplayViewer(*this);
    // Playing over the network has a group of its own, just above Exit.
    NetPlay1 = new QAction(QStringLiteral("Play Over Network..."), this);
    connect(NetPlay1, &QAction::triggered, this, [this] { NetPlay1Click(); });
    File1->insertAction(Exit1, NetPlay1);
    File1->insertSeparator(Exit1);
    // The menus offer only the keys the players leave free, and hand the keyboard back as they close.
    FShortcuts = std::make_unique<TMenuShortcuts>(
        std::initializer_list<QAction*>{NewGame1, Pause1, Exit1, FullScreen1, OpenMenu1, HowToPlay1});
    connect(this, &TForm1::SettingsChanged, this, [this] { FShortcuts->Follow(FSettings.Keys); });
    ReturnKeyboardAfterMenus(*MainMenu1, *View);
    // A match under way when the game ends is kept as left.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { Recorder->Leave(Match); });
    ServeSettingsDialogs();

    FormCreate();
}

void TForm1::ServeSettingsDialogs()
{
    OptionsForm.OnMade = [this](TOptionsForm& Options) {
        connect(&Options, &TOptionsForm::SetupEdited, this, [this](const TMatchSetup& Setup) {
            TSettings Edited = FSettings;
            Edited.Setup = Setup;
            SetSettings(Edited);
        });
        connect(&Options, &TOptionsForm::Closed, this, [this] { WriteIniFile(); });
        Options.Load(FSettings.Setup);
    };
    ControlsForm.OnMade = [this](TControlsForm& Controls) {
        connect(&Controls, &TControlsForm::KeysEdited, this, [this](const TPlayerKeys& Keys) {
            TSettings Edited = FSettings;
            Edited.Keys = Keys;
            SetSettings(Edited);
        });
        Controls.Load(FSettings.Keys);
    };
}

TForm1::~TForm1()
{
    // A match over the network ends first: it tells the peer and puts back this side's settings.
    delete NetPlay;
    OptionsForm.OnMade = nullptr;
    ControlsForm.OnMade = nullptr;
}

void TForm1::showEvent(QShowEvent* Event)
{
    QMainWindow::showEvent(Event);
    if (!FShown) {
        FShown = true;
        // Where the game last ended; else the default size, centred.
        if (!RestoreWindowPlacement(*this, {FSettings.WindowGeometry, FSettings.WindowScreen})) {
            // The menu bar's height is only certain once the window is laid out for showing.
            const QSize Missing = FClientRequest - View->size();
            if (!Missing.isNull())
                resize(size() + Missing);
            CentreOnScreen(this);
        }
        PlaceBesideOtherCopies(*this);
    }
}

void TForm1::closeEvent(QCloseEvent* Event)
{
    // The window's place is kept without the replay's bar, and the settings as the player had them.
    Viewer->Leave();
    WriteWindowPlacement();
    QMainWindow::closeEvent(Event);
}

void TForm1::changeEvent(QEvent* Event)
{
    QMainWindow::changeEvent(Event);
    if (Event->type() == QEvent::WindowStateChange && FullScreen1)
        FullScreen1->setChecked(isFullScreen());
}

void TForm1::FormCreate()
{
    // The match has made both playfields, with the default keys and settings.
    Scale = 2;

    SizeBackBuffer();

    BuildCursorBitmap();

    Resizing = true;
    SetClientSize(PictureWidth(), PictureHeight());
    Resizing = false;

    Randomize(Match.Random);

    ReadIniFile();

    MoveSkip[1] = false;
    MoveSkip[2] = false;

    FBrush = palette().color(QPalette::Button);

    NewGame();
}

void TForm1::SizeBackBuffer()
{
    const int Width = PictureWidth();
    FBandRows = std::clamp(BandBytes / (Width * Scale * 4), 1, Screens[1]->ViewRows());
    BackBuffer.SetSize(Width, FBandRows * Scale);
    FBand = QImage(reinterpret_cast<const uchar*>(BackBuffer.Bits()), BackBuffer.Width(), BackBuffer.Height(),
                   BackBuffer.Width() * 4, QImage::Format_RGB32);
}

void TForm1::BuildCursorBitmap()
{
    CursorBitmap.SetSize(CursorImage.Width() * Scale, CursorImage.Height() * Scale);
    CursorBitmap.Fill(Black);
    CursorBitmap.Transparent = true;
    CursorBitmap.StretchDraw(CursorImage);
}

// ---------------------------------------------------------------------------------------------
// The client area's size.

int TForm1::ClientWidth() const { return View->width(); }
int TForm1::ClientHeight() const { return View->height(); }

int TForm1::DeviceClientWidth() const
{
    return static_cast<int>(std::lround(View->width() * View->devicePixelRatioF()));
}

int TForm1::DeviceClientHeight() const
{
    return static_cast<int>(std::lround(View->height() * View->devicePixelRatioF()));
}

void TForm1::SetClientSize(int Width, int Height)
{
    const QMenuBar* Bar = menuBar();
    const int BarHeight = Bar->heightForWidth(Width) > 0 ? Bar->heightForWidth(Width) : Bar->sizeHint().height();
    FClientRequest = QSize(Width, Height);
    resize(Width, Height + BarHeight);
    View->resize(Width, Height);
}

// ---------------------------------------------------------------------------------------------
// The picture.

QRect TForm1::PictureRect() const
{
    const int W = PictureWidth();
    const int H = PictureHeight();
    const int CW = DeviceClientWidth();
    const int CH = DeviceClientHeight();
    if (CW < W || CH < H)
        return {};
    const qreal Ratio = View->devicePixelRatioF();
    return QRectF((CW - W) / 2 / Ratio, (CH - H) / 2 / Ratio, W / Ratio, H / Ratio).toAlignedRect();
}

void TForm1::FormPaint(QPainter& Painter, const QRect& Dirty, bool Margins)
{
    DrawScreen(Painter, Dirty, Margins);
}

const std::vector<bool>& TForm1::ComposeFrame()
{
    // The enlarged cursor is the 7 x 7 picture a cell a pixel: composed at one pixel per cell,
    // the cross lands on the same pixels at every scale.
    return FFrame.Compose(*Screens[1], *Screens[2], CursorImage);
}

void TForm1::DrawScreen(QPainter& Painter, const QRect& Dirty, bool Margins)
{
    const int W = PictureWidth();
    const int H = PictureHeight();
    const int CW = DeviceClientWidth();
    const int CH = DeviceClientHeight();

    // Work in device pixels, so that every cell is a square of whole pixels at any screen density.
    const qreal Ratio = View->devicePixelRatioF();
    const QTransform Device = Painter.deviceTransform();
    Painter.setWorldTransform(QTransform::fromScale(1.0 / Ratio, 1.0 / Ratio));
    const QRect DeviceDirty =
        QRectF(Dirty.x() * Ratio, Dirty.y() * Ratio, Dirty.width() * Ratio, Dirty.height() * Ratio).toAlignedRect();
    // BackBuffer lags behind Scale only while the window is too small to show the picture.
    if (CW >= W && CH >= H && BackBuffer.Width() == W) {
        const QPoint Origin((CW - W) / 2, (CH - H) / 2);
        const QRect Picture(Origin, QSize(W, H));
        if (!EnlargeIntoDevice(Painter, Device, Picture)) {
            const int Rows = Screens[1]->ViewRows();
            for (int Row = 0; Row < Rows; Row += FBandRows) {
                const int Count = std::min(FBandRows, Rows - Row);
                const QRect Band(Origin.x(), Origin.y() + Row * Scale, W, Count * Scale);
                if (!Band.intersects(DeviceDirty))
                    continue;
                FFrame.Enlarge(Scale, 0, Row * Scale, W, (Row + Count) * Scale, BackBuffer.Bits(), W);
                Painter.drawImage(Band.topLeft(), FBand, QRect(0, 0, W, Count * Scale));
            }
        }
        // The margins keep their colour between frames: only a new size or an expose paints them.
        if (Margins && !Picture.contains(DeviceDirty)) {
            const int Right = Picture.right() + 1;
            const int Bottom = Picture.bottom() + 1;
            Painter.fillRect(QRect(0, 0, CW, Picture.top()), FBrush);
            Painter.fillRect(QRect(0, Bottom, CW, CH - Bottom), FBrush);
            Painter.fillRect(QRect(0, Picture.top(), Picture.left(), H), FBrush);
            Painter.fillRect(QRect(Right, Picture.top(), CW - Right, H), FBrush);
        }
    } else {
        Painter.fillRect(QRect(0, 0, CW, CH), FBrush);
    }
    Painter.resetTransform();
}

bool TForm1::EnlargeIntoDevice(QPainter& Painter, const QTransform& Device, const QRect& Picture)
{
    // Qt's raster backing store is a picture in memory: the enlarged cells go straight into it,
    // with nothing composed elsewhere and copied again. Anything else (a scaled or rotated
    // painter, a clip of the painter's own, a shared or unusual picture) goes through the painter.
    QPaintEngine* Engine = Painter.paintEngine();
    QPaintDevice* Target = Engine ? Engine->paintDevice() : nullptr;
    if (!Target || Target->devType() != QInternal::Image || Painter.hasClipping())
        return false;
    auto* Image = static_cast<QImage*>(Target);
    const QImage::Format Format = Image->format();
    if ((Format != QImage::Format_RGB32 && Format != QImage::Format_ARGB32 &&
         Format != QImage::Format_ARGB32_Premultiplied) ||
        !Image->isDetached())
        return false;
    const qreal Ratio = View->devicePixelRatioF();
    if (Device.type() > QTransform::TxScale || !qFuzzyCompare(Device.m11(), Ratio) ||
        !qFuzzyCompare(Device.m22(), Ratio))
        return false;
    // The view's top-left corner in the picture, rounded as the painter rounds an image's place.
    const QPoint Offset(qRound(Device.dx()), qRound(Device.dy()));
    const QRect Placed = Picture.translated(Offset);
    QRegion Shown = Engine->systemClip();
    if (Shown.isEmpty())
        Shown = QRect(Offset, QSize(DeviceClientWidth(), DeviceClientHeight()));
    Shown &= Placed & Image->rect();
    auto* Bits = reinterpret_cast<std::uint32_t*>(Image->bits());
    const std::ptrdiff_t Stride = Image->bytesPerLine() / 4;
    for (const QRect& Part : Shown)
        FFrame.Enlarge(Scale, Part.left() - Placed.left(), Part.top() - Placed.top(), Part.right() + 1 - Placed.left(),
                       Part.bottom() + 1 - Placed.top(), Bits + Part.top() * Stride + Part.left(), Stride);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Resizing.

std::uint8_t TForm1::ScaleForClient(int Width, int Height)
{
    const double A = static_cast<double>(Width) / (2 * TSnowScreen::GridWidth);
    const double B = static_cast<double>(Height) / TSnowScreen::ViewHeight;
    // The field is 8 bits wide: a client area that calls for more than 255 gets 255, not 0.
    return static_cast<std::uint8_t>(std::clamp(std::trunc(A < B ? A : B), 0.0, 255.0));
}

void TForm1::FormResize()
{
    if (Resizing)
        return;
    Scale = ScaleForClient(DeviceClientWidth(), DeviceClientHeight());
    if (Scale == 0) {
        Scale = 1;
        return;
    }
    SizeBackBuffer();
    BuildCursorBitmap();
    if (Label1->isVisible())
        FitPictureLabel(*Label1, Scale, ClientWidth(), ClientHeight());
    Pause->Fit(Scale, ClientWidth(), ClientHeight());
    // Every paint fills the margins with the button face, so this also clears the client area.
    View->repaint();
}

// ---------------------------------------------------------------------------------------------
// A match.

void TForm1::NewGame()
{
    View->repaint();
    Viewer->Leave();
    Recorder->BeforeNewGame(Match);
    Match.NewGame();
    const std::uint64_t ComputerSeed = ComputerSeedOf(Match);
    Recorder->AfterNewGame(Match, Timer1->Interval(), ComputerSeed);
    Computers.NewMatch(ComputerSeed);
    Label1->hide();
    Pause->MatchStarted();
    ScoreBar->Refresh();
    Timer1->SetEnabled(true);
}

void TForm1::Timer1Timer()
{
    if (Viewer->Watching()) {
        Viewer->TimerTick();
        return;
    }
    Loop.Step(*this);
}

TTickInput TForm1::NextInput(const TMatch& /*Match*/)
{
    // Settings and pauses reach the match as they are asked for, between ticks.
    return TTickInput{.Commands = CheckKeyPress()};
}

void TForm1::Ticked(const TMatch& /*Match*/, const TTickCommands& /*Commands*/, TMatchResult Result)
{
    View->RequestFrame();
    if (Result != TMatchResult::Running)
        ShowResult(Result);
}

TTickCommands TForm1::CheckKeyPress()
{
    TKeyboardState State;
    GetKeyboardState(State);
    TTickCommands Commands{};
    for (int I = 1; I <= 2; ++I)
        Commands[I] = CommandFromKeys(State, FSettings.Keys, I);
    Computers.Decide(Match, Commands);
    return Commands;
}

void TForm1::ShowResult(TMatchResult Result)
{
    Timer1->SetEnabled(false);
    Pause->MatchEnded();
    ScoreBar->RecordResult(Result);
    Label1->setText(Result == TMatchResult::Draw          ? QStringLiteral("Draw")
                    : Result == TMatchResult::Player1Wins ? QStringLiteral("Player 1 wins")
                                                          : QStringLiteral("Player 2 wins"));
    FitPictureLabel(*Label1, Scale, ClientWidth(), ClientHeight());
    Label1->show();
}

// ---------------------------------------------------------------------------------------------
// The settings file.

void TForm1::ReadIniFile()
{
    TSettings Read = FSettings;
    Read.Load(TIniFile(SettingsFileName()));
    SetSettings(Read);
}

void TForm1::WriteIniFile()
{
    TIniFile Ini(SettingsFileName());
    FSettings.Save(Ini);
    Ini.UpdateFile();
}

void TForm1::SetSettings(const TSettings& Settings)
{
    FSettings = Settings;
    if (TOptionsForm* Options = OptionsForm.IfMade())
        Options->Keep(Settings.Setup);
    if (TControlsForm* Controls = ControlsForm.IfMade())
        Controls->Keep(Settings.Keys);
    // While a replay plays, the match and its timer are the replay's: the settings act once it
    // is left. Under a network match they are the session's.
    if ((Viewer == nullptr || !Viewer->Watching()) && !MatchSettingsHeld) {
        // A new interval restarts the timer's count, so only a change sets it.
        if (Timer1->Interval() != Settings.Setup.GameSpeed)
            Timer1->SetInterval(Settings.Setup.GameSpeed);
        Loop.Take(TTickInput{.Settings = Settings.Setup.Rules});
    }
    Computers.Set(1, Settings.ComputerPlays(1));
    Computers.Set(2, Settings.ComputerPlays(2));
    ComputerPlayer1->setChecked(Settings.ComputerPlays(1));
    ComputerPlayer2->setChecked(Settings.ComputerPlays(2));
    const TComputerLevel Level = ComputerLevelFromValue(Settings.ComputerLevel);
    Computers.SetLevel(Level);
    ComputerLevelItems[static_cast<std::size_t>(Level)]->setChecked(true);
    ShowScore1->setChecked(Settings.ShowScore);
    ScoreBar->setVisible(Settings.ShowScore);
    emit SettingsChanged();
}

void TForm1::WriteWindowPlacement()
{
    const TWindowPlacement Placement = CaptureWindowPlacement(*this);
    FSettings.WindowGeometry = Placement.Geometry;
    FSettings.WindowScreen = Placement.Screen;
    try {
        TIniFile Ini(SettingsFileName());
        FSettings.SaveText(Ini);
        Ini.UpdateFile();
    } catch (const std::exception&) {
        // The game is ending: an error box now would only hold the player up. The next start
        // opens at the default place.
    }
}

// ---------------------------------------------------------------------------------------------
// The menu.

void TForm1::NewGame1Click()
{
    // After a match over the network with the other player still there, a new game is asked
    // as a rematch; asked again, it leaves for a match here.
    if (NetPlay != nullptr && !Viewer->Watching() && NetPlay->AskRematch())
        return;
    // A new game leaves a match over the network (the peer is told at once).
    delete NetPlay;
    NetPlay = nullptr;
    Timer1->SetEnabled(false);
    NewGame();
}

void TForm1::Options1Click()
{
    OptionsForm->show();
    OptionsForm->raise();
    OptionsForm->activateWindow();
}

void TForm1::Exit1Click()
{
    close();
}

void TForm1::ComputerPlayer1Click()
{
    ComputerPlayerClick(1, ComputerPlayer1);
}

void TForm1::ComputerPlayer2Click()
{
    ComputerPlayerClick(2, ComputerPlayer2);
}

void TForm1::ComputerPlayerClick(int Player, const QAction* Item)
{
    // At once, also in the middle of a match; kept at once too, as a menu's tick mark is expected
    // to be.
    TSettings Changed = FSettings;
    Changed.SetComputerPlays(Player, Item->isChecked());
    SetSettings(Changed);
    RunHandler([this] { WriteIniFile(); });
}

void TForm1::ComputerLevelClick(TComputerLevel Level)
{
    // At once, for the computers playing now too, and kept at once like the sides.
    TSettings Changed = FSettings;
    Changed.ComputerLevel = static_cast<std::uint8_t>(ComputerLevelValue(Level));
    SetSettings(Changed);
    RunHandler([this] { WriteIniFile(); });
}

void TForm1::NetPlay1Click()
{
    TNetDialog Dialog(this);
    if (Dialog.exec() != QDialog::Accepted || Dialog.Choice() == TNetDialog::TChoice::None)
        return;
    THeadlessNetOptions Options;
    Options.Host = Dialog.Choice() == TNetDialog::TChoice::Host;
    Options.Address = Options.Host ? QString() : Dialog.JoinHost();
    Options.Port = Options.Host ? Dialog.HostPort() : Dialog.JoinPort();
    if (Dialog.Choice() == TNetDialog::TChoice::HostInternet) {
        Options.Host = true;
        Options.Internet = true;
    } else if (Dialog.Choice() == TNetDialog::TChoice::JoinCode) {
        Options.Code = Dialog.JoinCode();
    }
    StartNetPlay(Options);
}

void TForm1::StartNetPlay(const THeadlessNetOptions& Options)
{
    // The match over the network keeps its own replay; the local one is left as at a new game.
    Viewer->Leave();
    Recorder->Leave(Match);
    delete NetPlay;
    NetPlay = new TNetWindow(*this, this);
    QString Error;
    if (!NetPlay->Start(Options, Error)) {
        delete NetPlay;
        NetPlay = nullptr;
        QMessageBox::warning(this, QStringLiteral("Play Over Network"), Error);
        NewGame();
    }
}

void TForm1::ShowScore1Click()
{
    TSettings Changed = FSettings;
    Changed.ShowScore = ShowScore1->isChecked();
    SetSettings(Changed);
    RunHandler([this] { WriteIniFile(); });
}

void TForm1::FullScreen1Click()
{
    setWindowState(FullScreen1->isChecked() ? windowState() | Qt::WindowFullScreen
                                            : windowState() & ~Qt::WindowFullScreen);
}

void TForm1::About1Click()
{
    if (Form2->exec() == QDialog::Accepted)
        Form2->hide();
}

void TForm1::HowToPlay1Click()
{
    if (HowToPlay == nullptr)
        HowToPlay = new THowToPlay(*this);
    HowToPlay->show();
    HowToPlay->raise();
    HowToPlay->activateWindow();
}
