#include "desktop/snowUnit.h"

#include <QAction>
#include <QActionGroup>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "desktop/AboutUnit.h"
#include "core/ColorConv.h"
#include "desktop/OptionsUnit.h"
#include "desktop/Forms.h"
#include "core/IniFile.h"
#include "core/KeyState.h"
#include "desktop/Input.h"
#include "core/Random.h"
#include "desktop/Timer.h"
#ifdef FROSTVEL_PROBE
#include "desktop/Probe.h"
#endif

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

// The settings of the file, in the order they are read and written: the seventeen of the game's
// first version, then which sides the computer plays and how well.
enum class TSettingKind : std::uint8_t {
    GameSpeed, ElevationRate, NumSurfaces, Sabotage, MultiColor, Key, ComputerPlayer, ComputerLevel
};

struct TSetting {
    const char* Ident;
    TSettingKind Kind;
    int Player = 0;
    int Action = 0;
};

constexpr const char* SettingsSection = "Frostvel.Settings";

constexpr TSetting Settings[] = {
    {"GameSpeed", TSettingKind::GameSpeed},
    {"ElevationRate", TSettingKind::ElevationRate},
    {"NumSurfaces", TSettingKind::NumSurfaces},
    {"Sabotage", TSettingKind::Sabotage},
    {"MultiColor", TSettingKind::MultiColor},
    {"P1_UP", TSettingKind::Key, 1, 1},
    {"P1_DOWN", TSettingKind::Key, 1, 2},
    {"P1_LEFT", TSettingKind::Key, 1, 3},
    {"P1_RIGHT", TSettingKind::Key, 1, 4},
    {"P1_DRAW", TSettingKind::Key, 1, 5},
    {"P1_ERASE", TSettingKind::Key, 1, 6},
    {"P2_UP", TSettingKind::Key, 2, 1},
    {"P2_DOWN", TSettingKind::Key, 2, 2},
    {"P2_LEFT", TSettingKind::Key, 2, 3},
    {"P2_RIGHT", TSettingKind::Key, 2, 4},
    {"P2_DRAW", TSettingKind::Key, 2, 5},
    {"P2_ERASE", TSettingKind::Key, 2, 6},
    {"ComputerPlayer", TSettingKind::ComputerPlayer},
    {"ComputerLevel", TSettingKind::ComputerLevel},
};

// The field's value as the file stores it: booleans as 1 and 0, the interval as signed.
std::int32_t SettingValue(const TForm1& Form, const TSetting& Setting)
{
    switch (Setting.Kind) {
    case TSettingKind::GameSpeed: return static_cast<std::int32_t>(Form.Timer1->Interval());
    case TSettingKind::ElevationRate: return Form.ElevationRate;
    case TSettingKind::NumSurfaces: return Form.NumSurfaces;
    case TSettingKind::Sabotage: return Form.Sabotage ? 1 : 0;
    case TSettingKind::MultiColor: return Form.MultiColor ? 1 : 0;
    case TSettingKind::Key: return Form.Keys[Setting.Player][Setting.Action];
    case TSettingKind::ComputerPlayer:
        return (Form.Computers.Plays(1) ? 1 : 0) + (Form.Computers.Plays(2) ? 2 : 0);
    case TSettingKind::ComputerLevel: return ComputerLevelValue(Form.Computers.Level());
    }
    return 0;
}

// Stores a value read from the file, cut to the field's width.
void StoreSetting(TForm1& Form, const TSetting& Setting, std::int32_t Value)
{
    switch (Setting.Kind) {
    case TSettingKind::GameSpeed: Form.Timer1->SetInterval(static_cast<std::uint32_t>(Value)); break;
    case TSettingKind::ElevationRate: Form.ElevationRate = static_cast<std::int16_t>(Value); break;
    case TSettingKind::NumSurfaces: Form.NumSurfaces = static_cast<std::uint8_t>(Value); break;
    case TSettingKind::Sabotage: Form.Sabotage = Value != 0; break;
    case TSettingKind::MultiColor: Form.MultiColor = Value != 0; break;
    case TSettingKind::Key: Form.Keys[Setting.Player][Setting.Action] = static_cast<std::uint16_t>(Value); break;
    case TSettingKind::ComputerPlayer: {
        // 0 none, 1 or 2 that player, 3 both; anything else is none.
        const std::int32_t Sides = Value >= 0 && Value <= 3 ? Value : 0;
        Form.Computers.Set(1, (Sides & 1) != 0);
        Form.Computers.Set(2, (Sides & 2) != 0);
        Form.ComputerPlayer1->setChecked((Sides & 1) != 0);
        Form.ComputerPlayer2->setChecked((Sides & 2) != 0);
        break;
    }
    case TSettingKind::ComputerLevel: Form.SetComputerLevel(ComputerLevelFromValue(Value)); break;
    }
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
    connect(&FFramePacer, &QTimer::timeout, this, [this] { UpdatePicture(); });
}

void TGameView::paintEvent(QPaintEvent* Event)
{
    // Whatever asked for this paint, it shows the latest picture: no frame is left waiting.
    FFramePacer.stop();
    FFramePending = false;
    FFrameClock.start();
    QPainter Painter(this);
    FForm->FormPaint(Painter, Event->rect());
#ifdef FROSTVEL_PROBE
    Painter.end();
    Probe::CountFrame();
#endif
    if (!FShownOnce) {
        FShownOnce = true;
        emit FirstFrameShown();
    }
}

void TGameView::RequestFrame()
{
    // A tick may come every millisecond; the window shows at most one frame per screen refresh,
    // composed from the playfields as they are then.
    if (FFramePending || FFramePacer.isActive())
        return;
    const QScreen* Shown = screen();
    const qreal Refresh = Shown && Shown->refreshRate() >= 30 ? Shown->refreshRate() : 60.0;
    const auto FrameTime = static_cast<qint64>(1e9 / Refresh);
    const qint64 Since = FFrameClock.isValid() ? FFrameClock.nsecsElapsed() : FrameTime;
    if (Since >= FrameTime)
        UpdatePicture();
    else
        FFramePacer.start(static_cast<int>((FrameTime - Since + 999'999) / 1'000'000));
}

void TGameView::UpdatePicture()
{
    // Only the picture changes from frame to frame; the margins stay as the last full paint left them.
    const QRect Picture = FForm->PictureRect();
    if (Picture.isEmpty())
        return;
    FFramePending = true;
    update(Picture);
}

void TGameView::resizeEvent(QResizeEvent*)
{
    FForm->FormResize();
}

bool TGameView::event(QEvent* Event)
{
    // During play every key is a player's: no shortcut, and no Alt that opens the menu bar
    // (the menu bar watches for an Alt whose shortcut override nobody took).
    if (Event->type() == QEvent::ShortcutOverride) {
        Event->accept();
        return true;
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
}

// ---------------------------------------------------------------------------------------------
// The main window.

TForm1::TForm1(QWidget* Parent) : QMainWindow(Parent)
{
    setWindowTitle(QStringLiteral("Frostvel"));
    setFont(GameFont(QStringLiteral("MS Sans Serif"), 11));

    Timer1 = new TTimer(this);
    Timer1->SetInterval(30);
    Timer1->OnTimer = [this] { Timer1Timer(); };

    BuildCursorImage(CursorImage);

    View = new TGameView(this);
    setCentralWidget(View);

    Label1 = new QLabel(QStringLiteral("Label1"), View);
    Label1->setFont(GameFont(QStringLiteral("MS Sans Serif"), 32));
    QPalette LabelPalette = Label1->palette();
    LabelPalette.setColor(QPalette::WindowText, QColor(255, 255, 0));
    Label1->setPalette(LabelPalette);
    Label1->setAutoFillBackground(false);
    Label1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Label1->hide();

    MainMenu1 = menuBar();
    File1 = MainMenu1->addMenu(QStringLiteral("File"));
    NewGame1 = File1->addAction(QStringLiteral("New Game"), this, [this] { NewGame1Click(); });
    Options1 = File1->addAction(QStringLiteral("Options"), this, [this] { Options1Click(); });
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
    SetComputerLevel(TComputerLevel::Normal);
    N1 = File1->addSeparator();
    Exit1 = File1->addAction(QStringLiteral("Exit"), this, [this] { Exit1Click(); });
    Help1 = MainMenu1->addMenu(QStringLiteral("Help"));
    About1 = Help1->addAction(QStringLiteral("About"), this, [this] { About1Click(); });

    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::showEvent(QShowEvent* Event)
{
    QMainWindow::showEvent(Event);
    if (!FShown) {
        FShown = true;
        // The menu bar's height is only certain once the window is laid out for showing.
        const QSize Missing = FClientRequest - View->size();
        if (!Missing.isNull())
            resize(size() + Missing);
        CentreOnScreen(this);
    }
}

void TForm1::FormCreate()
{
    FillColorTable(ColorTable);

    // The match has made both playfields, with the default keys and settings.
    Scale = 2;
    Screens[1]->SetScale(Scale);
    Screens[2]->SetScale(Scale);

    SizeBackBuffer();

    BuildCursorBitmap();

    Resizing = true;
    SetClientSize(PictureWidth(), PictureHeight());
    Resizing = false;

    Randomize();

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
    // The same picture for the painter, its see-through pixels transparent.
    if (FCursor.width() != CursorBitmap.Width() || FCursor.height() != CursorBitmap.Height())
        FCursor = QImage(CursorBitmap.Width(), CursorBitmap.Height(), QImage::Format_ARGB32_Premultiplied);
    const TColor SeeThrough = CursorBitmap.TransparentColor();
    for (int Y = 0; Y < CursorBitmap.Height(); ++Y) {
        auto* Line = reinterpret_cast<QRgb*>(FCursor.scanLine(Y));
        for (int X = 0; X < CursorBitmap.Width(); ++X) {
            const TColor Color = CursorBitmap.Pixel(X, Y);
            Line[X] = Color == SeeThrough ? 0u : TBitmap::ToStored(Color);
        }
    }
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

void TForm1::FormPaint(QPainter& Painter, const QRect& Dirty)
{
    DrawScreen(Painter, Dirty);
}

void TForm1::DrawScreen(QPainter& Painter, const QRect& Dirty)
{
    const int W = PictureWidth();
    const int H = PictureHeight();
    const int CW = DeviceClientWidth();
    const int CH = DeviceClientHeight();

    // Work in device pixels, so that every cell is a square of whole pixels at any screen density.
    const qreal Ratio = View->devicePixelRatioF();
    Painter.setWorldTransform(QTransform::fromScale(1.0 / Ratio, 1.0 / Ratio));
    const QRect DeviceDirty =
        QRectF(Dirty.x() * Ratio, Dirty.y() * Ratio, Dirty.width() * Ratio, Dirty.height() * Ratio).toAlignedRect();
    // BackBuffer lags behind Scale only while the window is too small to show the picture.
    if (CW >= W && CH >= H && BackBuffer.Width() == W) {
        const QPoint Origin((CW - W) / 2, (CH - H) / 2);
        // Both views, band by band, then both cursors over them, player 2's last.
        const int Rows = Screens[1]->ViewRows();
        for (int Row = 0; Row < Rows; Row += FBandRows) {
            const int Count = std::min(FBandRows, Rows - Row);
            const QRect Band(Origin.x(), Origin.y() + Row * Scale, W, Count * Scale);
            if (!Band.intersects(DeviceDirty))
                continue;
            ComposeBand(Row, Count);
            Painter.drawImage(Band.topLeft(), FBand, QRect(0, 0, W, Count * Scale));
        }
        for (int I = 1; I <= 2; ++I)
            DrawCursor(Painter, *Screens[I], Origin);
        // The margins keep their colour between frames; only a resize or an expose reaches them.
        const QRect Picture(Origin, QSize(W, H));
        if (!Picture.contains(DeviceDirty)) {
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

void TForm1::ComposeBand(int FirstRow, int Rows)
{
    // View rows FirstRow.. of both playfields, each cell a Scale x Scale block; a row beyond
    // the world (only a view lowered past its limit reaches one) shows as space.
    for (int I = 1; I <= 2; ++I) {
        const TSnowScreen& S = *Screens[I];
        const int WorldRow = S.Elevation + FirstRow;
        const int InWorld = std::clamp(S.WorldRows() - WorldRow, 0, Rows);
        BackBuffer.EnlargeRect(S.XOffset * Scale, 0, S.ScreenWidth, InWorld, S.Bitmap, 0, WorldRow, Scale);
        if (InWorld < Rows)
            BackBuffer.FillRect(S.XOffset * Scale, InWorld * Scale, (S.XOffset + S.ScreenWidth) * Scale,
                                Rows * Scale, S.SpaceColor);
    }
}

void TForm1::DrawCursor(QPainter& Painter, const TSnowScreen& Screen, QPoint Origin)
{
    // The cross is cut off at the picture's edges. Wide arithmetic: a cursor far outside the
    // views (a test, a stray value) must not wrap round onto the picture.
    const long long Left = (static_cast<long long>(Screen.CursorX) - 3) * Scale;
    const long long Top = (static_cast<long long>(Screen.CursorY) - 3) * Scale;
    const long long ShownLeft = std::max(Left, 0LL);
    const long long ShownTop = std::max(Top, 0LL);
    const long long ShownRight = std::min(Left + FCursor.width(), static_cast<long long>(PictureWidth()));
    const long long ShownBottom = std::min(Top + FCursor.height(), static_cast<long long>(PictureHeight()));
    if (ShownLeft >= ShownRight || ShownTop >= ShownBottom)
        return;
    const QRect Target(Origin.x() + static_cast<int>(ShownLeft), Origin.y() + static_cast<int>(ShownTop),
                       static_cast<int>(ShownRight - ShownLeft), static_cast<int>(ShownBottom - ShownTop));
    const QRect Source(static_cast<int>(ShownLeft - Left), static_cast<int>(ShownTop - Top), Target.width(),
                       Target.height());
    Painter.drawImage(Target, FCursor, Source);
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
    Screens[1]->SetScale(Scale);
    Screens[2]->SetScale(Scale);
    BuildCursorBitmap();
    if (Label1->isVisible())
        Label1->move((ClientWidth() - Label1->width()) / 2, ClientHeight() / 2);
    // Every paint fills the margins with the button face, so this also clears the client area.
    View->repaint();
}

// ---------------------------------------------------------------------------------------------
// A match.

void TForm1::NewGame()
{
    View->repaint();
    Match.NewGame();
    Computers.NewMatch();
    Label1->hide();
    Timer1->SetEnabled(true);
}

void TForm1::Timer1Timer()
{
#ifdef FROSTVEL_PROBE
    Probe::CountTick();
#endif
    const TMatchResult Result = Match.Tick(CheckKeyPress());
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
        Commands[I] = CommandFromKeys(State, Keys, I);
    Computers.Decide(Match, Commands);
    return Commands;
}

void TForm1::ShowResult(TMatchResult Result)
{
    Timer1->SetEnabled(false);
    Label1->setText(Result == TMatchResult::Draw          ? QStringLiteral("Draw")
                    : Result == TMatchResult::Player1Wins ? QStringLiteral("Player 1 wins")
                                                          : QStringLiteral("Player 2 wins"));
    // The label's width is that of its new text before it is centred.
    Label1->adjustSize();
    Label1->move((ClientWidth() - Label1->width()) / 2, ClientHeight() / 2);
    Label1->show();
}

// ---------------------------------------------------------------------------------------------
// The settings file.

void TForm1::ReadIniFile()
{
    const TIniFile Ini(SettingsFileName());
    for (const TSetting& Setting : Settings)
        StoreSetting(*this, Setting, Ini.ReadInteger(SettingsSection, Setting.Ident, SettingValue(*this, Setting)));
}

void TForm1::WriteIniFile()
{
    TIniFile Ini(SettingsFileName());
    for (const TSetting& Setting : Settings)
        Ini.WriteInteger(SettingsSection, Setting.Ident, SettingValue(*this, Setting));
    Ini.UpdateFile();
}

// ---------------------------------------------------------------------------------------------
// The menu.

void TForm1::NewGame1Click()
{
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
    Computers.Set(Player, Item->isChecked());
    RunHandler([this] { WriteIniFile(); });
}

void TForm1::SetComputerLevel(TComputerLevel Level)
{
    Computers.SetLevel(Level);
    ComputerLevelItems[static_cast<std::size_t>(Level)]->setChecked(true);
}

void TForm1::ComputerLevelClick(TComputerLevel Level)
{
    // At once, for the computers playing now too, and kept at once like the sides.
    SetComputerLevel(Level);
    RunHandler([this] { WriteIniFile(); });
}

void TForm1::About1Click()
{
    if (Form2->exec() == QDialog::Accepted)
        Form2->hide();
}
