#include "E2ESupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>
#include <iostream>
#include <unistd.h>

// Blocks until the program ends, for 30 seconds at most, and gives its trimmed standard output.
// The exit code is not looked at; a program that cannot start or hangs fails the current test and
// yields an empty string.
QString Run(const QString& Program, const QStringList& Arguments, const QProcessEnvironment& Environment)
{
    QProcess Process;
    Process.setProcessEnvironment(Environment);
    Process.start(Program, Arguments);
    if (!Process.waitForFinished(30000)) {
        ADD_FAILURE() << Program.toStdString() << " did not finish";
        Process.kill();
        Process.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(Process.readAllStandardOutput()).trimmed();
}

namespace {

void Pause(int Milliseconds)
{
    QThread::msleep(static_cast<unsigned long>(Milliseconds));
}

// A window's picture through xwd, read here: a few milliseconds, where a PNG of the screen
// through ImageMagick takes a few hundred, so that polling sees every step of a cursor.
QImage GrabWindow(const QString& Window, const QProcessEnvironment& Environment)
{
    QProcess Process;
    Process.setProcessEnvironment(Environment);
    Process.start(QStringLiteral("xwd"), {QStringLiteral("-id"), Window, QStringLiteral("-silent")});
    if (!Process.waitForFinished(30000)) {
        Process.kill();
        Process.waitForFinished();
        return {};
    }
    const QByteArray Data = Process.readAllStandardOutput();
    // The header: 25 big-endian 32-bit fields, then the window name, then the colour map.
    const auto Field = [&Data](int Index) -> quint32 {
        // A field beyond the end of the data reads as 0, so empty or cut-off output ends in the
        // checks below as a zero size instead of a read out of bounds.
        if (Data.size() < (Index + 1) * 4)
            return 0;
        const auto* Bytes = reinterpret_cast<const uchar*>(Data.constData()) + Index * 4;
        return (quint32{Bytes[0]} << 24) | (quint32{Bytes[1]} << 16) | (quint32{Bytes[2]} << 8) | Bytes[3];
    };
    const quint32 HeaderSize = Field(0), Width = Field(4), Height = Field(5), ByteOrder = Field(7);
    const quint32 BytesPerPixel = Field(11) / 8, BytesPerLine = Field(12), Colours = Field(19);
    // HeaderSize already includes the window name, and each colour map entry takes 12 bytes: a
    // 107-byte header with 256 colours puts the pixels at 107 + 3072 = 3179. The 64-bit sum cannot
    // wrap.
    const qint64 Offset = qint64{HeaderSize} + qint64{Colours} * 12;
    // A 24-bit TrueColor screen: red, green and blue in the low three bytes of each pixel, which
    // takes 3 or 4 bytes depending on the formats the server offers.
    if ((BytesPerPixel != 3 && BytesPerPixel != 4) || Width == 0 || Height == 0 || BytesPerLine < Width * BytesPerPixel ||
        Field(14) != 0xFF0000u ||
        Field(15) != 0xFF00u || Field(16) != 0xFFu || Offset + qint64{BytesPerLine} * Height > Data.size())
        return {};
    QImage Image(static_cast<int>(Width), static_cast<int>(Height), QImage::Format_RGB32);
    for (quint32 Y = 0; Y < Height; ++Y) {
        // Rows start BytesPerLine apart, which may be more than Width * BytesPerPixel because of
        // padding, so each row is located afresh rather than by running on from the last pixel.
        const auto* Row = reinterpret_cast<const uchar*>(Data.constData()) + Offset + qint64{BytesPerLine} * Y;
        auto* Out = reinterpret_cast<QRgb*>(Image.scanLine(static_cast<int>(Y)));
        for (quint32 X = 0; X < Width; ++X, Row += BytesPerPixel) {
            // With the least significant byte first (ByteOrder 0) the three colour bytes lead and
            // any padding byte follows. Otherwise the padding leads and is skipped: 4 - 3 = 1
            // byte, or none for 3-byte pixels. Pure red is thus 00 00 FF 00 in the first order and
            // 00 FF 00 00 in the second, and both become 0xFF0000.
            const uchar* Low = ByteOrder == 0 ? Row : Row + BytesPerPixel - 3;
            const quint32 Pixel = ByteOrder == 0 ? (quint32{Low[0]} | (quint32{Low[1]} << 8) | (quint32{Low[2]} << 16))
                                                 : ((quint32{Low[0]} << 16) | (quint32{Low[1]} << 8) | Low[2]);
            Out[X] = 0xFF000000u | Pixel;
        }
    }
    return Image;
}

} // namespace

TVirtualDisplay::TVirtualDisplay(const QString& Screen)
{
    // A server that does not answer is stopped and another started, until the deadline; each
    // time it says why on standard error, and a display that never answers fails the test.
    QString Problem;
    QElapsedTimer Clock;
    Clock.start();
    while (Clock.elapsed() < 60000) {
        Problem = Start(Screen);
        if (Problem.isEmpty()) {
            FReady = true;
            return;
        }
        std::cerr << "Xvfb: " << Problem.toStdString() << "; starting another\n";
        Stop(FServer);
    }
    ADD_FAILURE() << "no Xvfb display answered within 60 s; the last: " << Problem.toStdString();
}

namespace {

// Display numbers from a range no desktop, remote session or xvfb-run takes, spread over the
// range by process, so that test programs side by side seldom try the same one.
int FirstDisplayCandidate()
{
    constexpr int Lowest = 1000, Count = 29000;
    return Lowest + static_cast<int>((static_cast<unsigned>(getpid()) * 16u) % Count);
}

bool DisplayLooksFree(int Number)
{
    return !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(Number))
        && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(Number));
}

} // namespace

QString TVirtualDisplay::Start(const QString& Screen)
{
    // A number from a high range that no server holds, and the server's lock file on it, which
    // keeps every other server off it, in any network namespace. A server that finds the
    // number taken after all (a race with one starting beside it) exits, and the next start
    // takes the next number. The server counts as ours once the lock names its process: its
    // clients connect through the abstract socket of this test's own network namespace.
    // -noreset: by default a server resets when its last client leaves, and a reset drops every
    // connection still being set up. The tests' short clients (xwininfo, xprop, xdotool) leave
    // all the time, so the game or openbox connecting at that moment found "no display".
    static int Candidate = FirstDisplayCandidate();
    do
        FNumber = Candidate++;
    while (!DisplayLooksFree(FNumber));
    FServer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FServer.start(QStringLiteral("Xvfb"), {Name(), QStringLiteral("-screen"), QStringLiteral("0"), Screen,
                                            QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!FServer.waitForStarted(10000))
        return QStringLiteral("Xvfb did not start (%1)").arg(FServer.errorString());
    const QString Lock = QStringLiteral("/tmp/.X%1-lock").arg(FNumber);
    const bool Locked = WaitFor([&] {
        if (FServer.waitForFinished(0))
            return true;
        QFile File(Lock);
        return File.open(QIODevice::ReadOnly) && File.readAll().trimmed().toLongLong() == FServer.processId();
    }, 30000);
    if (FServer.state() == QProcess::NotRunning)
        return QStringLiteral("Xvfb on %1 ended with exit status %2 (the number is taken?)").arg(Name()).arg(FServer.exitCode());
    if (!Locked)
        return QStringLiteral("Xvfb on %1 took no lock within 30 s").arg(Name());
    // Ready once a client gets its answer: xdpyinfo connects and asks the server.
    QString Refusal;
    const bool Answers = WaitFor([&] {
        if (FServer.waitForFinished(0))
            return true;
        QProcess Probe;
        Probe.setProcessEnvironment(Environment());
        Probe.start(QStringLiteral("xdpyinfo"), {});
        if (!Probe.waitForFinished(10000)) {
            Probe.kill();
            Probe.waitForFinished();
            Refusal = QStringLiteral("xdpyinfo had no answer within 10 s");
            return false;
        }
        Refusal = QString::fromLocal8Bit(Probe.readAllStandardError()).trimmed();
        return Probe.exitStatus() == QProcess::NormalExit && Probe.exitCode() == 0;
    }, 10000);
    if (FServer.state() == QProcess::NotRunning)
        return QStringLiteral("Xvfb on %1 ended with exit status %2").arg(Name()).arg(FServer.exitCode());
    if (!Answers)
        return QStringLiteral("Xvfb on %1 does not answer (%2)").arg(Name(), Refusal);
    return {};
}

TVirtualDisplay::~TVirtualDisplay()
{
    Stop(FServer);
}

QProcessEnvironment TVirtualDisplay::Environment() const
{
    // Without the Wayland and platform variables Qt picks the X display given here, and without a
    // scale factor the window keeps the pixel sizes the tests compare with.
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QStringLiteral("DISPLAY"), Name());
    Environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    Environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    Environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    return Environment;
}

TGameProcess::TGameProcess(const TVirtualDisplay& Display, const TLaunch& Launch) : FDisplay(Display)
{
    if (!Launch.SettingsText.isNull()) {
        QFile File(SettingsPath());
        if (File.open(QIODevice::WriteOnly))
            File.write(Launch.SettingsText.toLatin1());
    }
    QProcessEnvironment Environment = Display.Environment();
    Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Launch.ConfigHome.isEmpty() ? FConfig.path() : Launch.ConfigHome);
    Environment.insert(QStringLiteral("XDG_DATA_HOME"), Launch.DataHome.isEmpty() ? FConfig.path() : Launch.DataHome);
    for (const QString& Name : Launch.Unset)
        Environment.remove(Name);
    FProcess.setProcessEnvironment(Environment);
    FProcess.setProcessChannelMode(Launch.StandardErrorFile.isEmpty() ? QProcess::ForwardedChannels
                                                                       : QProcess::ForwardedOutputChannel);
    if (!Launch.StandardErrorFile.isEmpty())
        FProcess.setStandardErrorFile(Launch.StandardErrorFile);
    FProcess.setWorkingDirectory(Launch.WorkingDirectory);
    QStringList Command = Launch.Wrapper;
    Command << (Launch.Program.isEmpty() ? QStringLiteral(FROSTVEL_BINARY) : Launch.Program) << Launch.Arguments;
    FProcess.start(Command.takeFirst(), Command);
    if (!FProcess.waitForStarted(10000)) {
        ADD_FAILURE() << "the game did not start: " << FProcess.errorString().toStdString();
        return;
    }

    // The game's top-level window: title "Frostvel", class "frostvel".
    static const QRegularExpression WindowLine(QStringLiteral("^\\s*(0x[0-9a-f]+) \"Frostvel\": \\(\"frostvel\""),
                                               QRegularExpression::MultilineOption);
    QElapsedTimer Clock;
    Clock.start();
    while (Clock.elapsed() < 20000 && Running()) {
        const QString Tree = Run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")},
                                 Display.Environment());
        // With two games on one display, the one this process shows (by its _NET_WM_PID, which a
        // wrapper that execs the game keeps).
        QStringList Shown;
        for (auto Match = WindowLine.globalMatch(Tree); Match.hasNext();) {
            const QString Id = Match.next().captured(1);
            if (Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), Id}, Display.Environment()).contains(QStringLiteral("IsViewable")))
                Shown << Id;
        }
        for (const QString& Id : Shown) {
            const QString Pid = Run(QStringLiteral("xprop"), {QStringLiteral("-id"), Id, QStringLiteral("_NET_WM_PID")},
                                    Display.Environment());
            if (Pid.endsWith(QStringLiteral(" = %1").arg(FProcess.processId())) || !Pid.contains(QLatin1Char('=')))
                FWindow = Id;
        }
        if (!FWindow.isEmpty())
            break;
        // The pause, and the moment the process notices that the game has ended.
        FProcess.waitForFinished(100);
    }
    if (FWindow.isEmpty()) {
        if (Running())
            ADD_FAILURE() << "the game showed no window on " << Display.Name().toStdString() << " within 20 s";
        else
            ADD_FAILURE() << "the game ended before it showed a window: exit status " << FProcess.exitCode()
                          << (FProcess.exitStatus() == QProcess::CrashExit ? " (crashed)" : "");
        return;
    }
    Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), FWindow});
    // The client area starts at 640 x 436; the rest of the window is the menu bar.
    const QString Info = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), FWindow}, Display.Environment());
    const QRegularExpression HeightLine(QStringLiteral("Height: (\\d+)"));
    FMenuHeight = HeightLine.match(Info).captured(1).toInt() - 436;
    // Shown where it stays, and painted: the walls of both playfields at the client area's corners.
    TPicture Last;
    const bool Painted = WaitFor([](const TPicture& Picture) {
        return Picture.Width == 640 && Picture.At(0, 0) == Red && Picture.At(639, 435) == Red;
    }, 20000, &Last);
    if (!Painted) {
        const QString Shot = QDir::temp().filePath(QStringLiteral("frostvel-start-%1.png").arg(FProcess.processId()));
        Last.Shot.save(Shot);
        ADD_FAILURE() << "the game's window " << FWindow.toStdString() << " never showed its picture: "
                      << Last.Width << " x " << Last.Height << ", running " << Running() << ", last picture in "
                      << Shot.toStdString();
        FWindow.clear();
    }
}

TGameProcess::~TGameProcess()
{
    Close();
}

QString TGameProcess::SettingsPath() const
{
    return FConfig.filePath(QStringLiteral("Frostvel.INI"));
}

// Returns once xdotool has ended, so a command with --sync has taken effect by then. Its output is
// dropped.
void TGameProcess::Xdotool(const QStringList& Arguments)
{
    Run(QStringLiteral("xdotool"), Arguments, FDisplay.Environment());
}

// The size is that of the client area; the menu bar is added for the window and taken off again by
// Grab. With a 24-pixel bar, 1000 x 700 asks for a window of 1000 x 724.
void TGameProcess::SetClientSize(int Width, int Height)
{
    Xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), FWindow, QString::number(Width),
             QString::number(Height + FMenuHeight)});
    EXPECT_TRUE(WaitFor([&](const TPicture& Picture) { return Picture.Width == Width && Picture.Height == Height; },
                        10000))
        << "the window did not take " << Width << " x " << Height;
}

// Takes at least one picture, whatever the time limit, and gives up early when the game has ended.
// There is no pause between looks, since the grab itself takes time and short-lived states would
// be missed. Holds is not called with a null picture, but Last receives even that one, on success
// and failure alike.
bool TGameProcess::WaitFor(const std::function<bool(const TPicture&)>& Holds, int Milliseconds, TPicture* Last)
{
    QElapsedTimer Clock;
    Clock.start();
    for (;;) {
        TPicture Picture = Grab();
        // Decided before the move below, which empties Picture.
        const bool Done = !Picture.Shot.isNull() && Holds(Picture);
        if (Last)
            *Last = std::move(Picture);
        if (Done)
            return true;
        if (Clock.elapsed() > Milliseconds || !Running())
            return false;
    }
}

bool TGameProcess::HoldUntil(const QStringList& Keys, const std::function<bool(const TPicture&)>& Holds,
                             int Milliseconds)
{
    for (const QString& Key : Keys)
        KeyDown(Key);
    const bool Done = WaitFor(Holds, Milliseconds);
    // Runs after a timeout too: a key left down would go on acting on the game in later steps.
    // Release is in reverse order of pressing.
    for (auto Key = Keys.rbegin(); Key != Keys.rend(); ++Key)
        KeyUp(*Key);
    return Done;
}

TPicture TGameProcess::Grab(const QString& SaveAs)
{
    TPicture Picture;
    const QString Info = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), FWindow}, FDisplay.Environment());
    // Gives 0 when the line is absent. The sign is allowed because a window partly off the screen
    // has negative coordinates.
    const auto Field = [&Info](const char* Name) {
        const QRegularExpression Line(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(Name)));
        return Line.match(Info).captured(1).toInt();
    };
    Picture.Width = Field("Width");
    Picture.Height = Field("Height") - FMenuHeight;
    Picture.ScreenX = Field("Absolute upper-left X");
    Picture.ScreenY = Field("Absolute upper-left Y") + FMenuHeight;
    Picture.Left = 0;
    // Shot covers the whole window, menu bar included, so the client area begins FMenuHeight rows
    // down in it, while ScreenY is already the client area's own top on the screen.
    Picture.Top = FMenuHeight;
    Picture.MenuHeight = FMenuHeight;

    Picture.Shot = GrabWindow(FWindow, FDisplay.Environment());
    EXPECT_FALSE(Picture.Shot.isNull()) << "no screenshot";
    if (!SaveAs.isEmpty())
        Picture.Shot.save(SaveAs);
    return Picture;
}

void TGameProcess::Close()
{
    Stop(FProcess);
}

// The condition is checked before the clock, so it runs at least once and once more after the last
// pause. The call may overrun the limit by one pause and the condition's own duration.
bool WaitFor(const std::function<bool()>& Condition, int Milliseconds)
{
    QElapsedTimer Clock;
    Clock.start();
    while (!Condition()) {
        if (Clock.elapsed() > Milliseconds)
            return false;
        Pause(50);
    }
    return true;
}

// Asks the process to end, and kills it if it is still there after 5 seconds. A process that is
// not running is left alone, so closing a game explicitly and again in its destructor is fine.
void Stop(QProcess& Process)
{
    if (Process.state() == QProcess::NotRunning)
        return;
    Process.terminate();
    if (!Process.waitForFinished(5000)) {
        Process.kill();
        Process.waitForFinished();
    }
}

// The other launch options keep their defaults; a null text still means no settings file.
TGameProcess::TGameProcess(const TVirtualDisplay& Display, const QString& SettingsText)
    : TGameProcess(Display, TLaunch{.SettingsText = SettingsText})
{
}

TWindowManager::TWindowManager(const TVirtualDisplay& Display) : FDisplay(Display)
{
    if (!Installed())
        return;
    QProcessEnvironment Environment = Display.Environment();
    for (const char* Folder : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        Environment.insert(QLatin1String(Folder), FHome.path());
    FProcess.setProcessEnvironment(Environment);
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.setStandardOutputFile(QProcess::nullDevice());
    // A window manager announces itself on the root window once it manages the screen.
    // Openbox gives up at once when the display refuses it; it is started again until the
    // deadline.
    FReady = WaitFor([this] {
        // waitForFinished(0) lets the process notice that openbox has ended.
        if (FProcess.state() == QProcess::NotRunning || FProcess.waitForFinished(0)) {
            FProcess.start(QStringLiteral("openbox"), {});
            return false;
        }
        return Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                   FDisplay.Environment())
            .contains(QStringLiteral("window id"));
    }, 30000);
}

TWindowManager::~TWindowManager()
{
    Stop(FProcess);
}

bool TWindowManager::Installed() const
{
    return !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty();
}

QString TWindowManager::Log() const
{
    QFile File(FHome.filePath(QStringLiteral("openbox/openbox.log")));
    return File.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(File.readAll()) : QString();
}
