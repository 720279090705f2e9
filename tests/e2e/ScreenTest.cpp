// The real program where the screen is not what a desktop usually gives: a display that does
// not answer, a scale factor that makes no sense, screens smaller than the window.
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <optional>

#include "E2ESupport.h"

namespace {

// Whether an X server takes connections on display :Number, by its local sockets.
bool XServerAnswers(int Number)
{
    const std::string Path = "/tmp/.X11-unix/X" + std::to_string(Number);
    // Linux X servers can listen on an abstract socket, on one in the file system, or on both; an
    // answer on either means that the number is taken.
    for (const bool Abstract : {true, false}) {
        const int Socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Without a socket nothing can be tested, so the number counts as taken and DeadDisplay()
        // does not pick it unchecked.
        if (Socket < 0)
            return true;
        sockaddr_un Address {};
        Address.sun_family = AF_UNIX;
        // An abstract name starts with a zero byte, which the zeroed Address already holds, so the
        // path is copied in one byte later.
        std::memcpy(Address.sun_path + (Abstract ? 1 : 0), Path.data(), Path.size());
        // Abstract names are told apart by their exact length, with no terminator, so the size of
        // the whole structure would name a different socket. For display 9999 the path has 20
        // characters: 21 bytes of sun_path for the abstract name, 20 for the file.
        const auto Length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + Path.size() + (Abstract ? 1 : 0));
        const bool Connected = ::connect(Socket, reinterpret_cast<const sockaddr*>(&Address), Length) == 0;
        ::close(Socket);
        if (Connected)
            return true;
    }
    // A server's lock file reserves the number even when neither socket took a connection.
    struct stat Info {};
    return stat(("/tmp/.X" + std::to_string(Number) + "-lock").c_str(), &Info) == 0;
}

// A display number that no server holds, checked rather than assumed.
int DeadDisplay()
{
    // Tries 9999 down to 9001, far above the numbers that displays usually get.
    for (int Number = 9999; Number > 9000; --Number)
        if (!XServerAnswers(Number))
            return Number;
    return -1;
}

// How one run of the game ended. The defaults describe a failure, so an outcome that was not
// filled in cannot pass for a clean exit.
struct TOutcome {
    bool Finished = false;
    int ExitCode = -1;
    QProcess::ExitStatus Status = QProcess::CrashExit;
    QString Errors;
};

// Runs the game until it ends by itself, for at most 60 seconds. A game that hangs is killed and
// reported with Finished false, so the test fails instead of waiting for ever.
TOutcome RunGame(const QProcessEnvironment& Environment, const QStringList& Arguments = {})
{
    QProcess Game;
    Game.setProcessEnvironment(Environment);
    Game.start(QStringLiteral(FROSTVEL_BINARY), Arguments);
    TOutcome Outcome;
    Outcome.Finished = Game.waitForFinished(60000);
    if (!Outcome.Finished) {
        Game.kill();
        // Waits for the killed process to be gone, so that the exit code and status read next are
        // final.
        Game.waitForFinished();
    }
    Outcome.ExitCode = Game.exitCode();
    Outcome.Status = Game.exitStatus();
    Outcome.Errors = QString::fromLocal8Bit(Game.readAllStandardError());
    return Outcome;
}

} // namespace

// A display that was named but did not answer ended in Qt's abort (exit 134) and its advice to
// reinstall; only a missing variable got the game's own line.
TEST(DisplayThatDoesNotAnswer, GivesOneLineAndExitStatusOne)
{
    const int Dead = DeadDisplay();
    ASSERT_GT(Dead, 0) << "every display from :9001 to :9999 is taken";
    const QString DeadName = QStringLiteral(":%1").arg(Dead);
    QTemporaryDir Runtime;
    ASSERT_TRUE(Runtime.isValid());
    // The -display case points DISPLAY at this working server, so it gets the error only if the
    // option wins over the variable.
    TVirtualDisplay Live;
    ASSERT_TRUE(Live.Ready());

    QProcessEnvironment Base = QProcessEnvironment::systemEnvironment();
    // Each case sets what it needs on top of this, so the display of whoever runs the tests cannot
    // leak in. A scale factor from outside could add a line of its own to the standard error,
    // where exactly one is expected.
    for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR"})
        Base.remove(QString::fromLatin1(Name));
    // Wayland looks up a display name in this folder; it is new and empty, so gone-0 cannot exist
    // there.
    Base.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime.path());
    Base.insert(QStringLiteral("XDG_CONFIG_HOME"), Runtime.path());
    struct TCase {
        const char* What;
        QStringList Set;         // NAME=value
        QStringList Arguments;
        QString Named;           // what the line names
    };
    // In the last case Qt is given two platforms to try in turn, and the line has to name the X11
    // display, the later of the two.
    const TCase Cases[] = {
        {"X11", {"DISPLAY=" + DeadName}, {}, "DISPLAY=" + DeadName},
        {"-display", {"DISPLAY=" + Live.Name()}, {"-display", DeadName}, "-display " + DeadName},
        {"Wayland", {"WAYLAND_DISPLAY=gone-0", "QT_QPA_PLATFORM=wayland"}, {}, "WAYLAND_DISPLAY=gone-0"},
        {"Wayland, else X11", {"WAYLAND_DISPLAY=gone-0", "QT_QPA_PLATFORM=wayland;xcb", "DISPLAY=" + DeadName}, {},
         "DISPLAY=" + DeadName},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        QProcessEnvironment Environment = Base;
        // Splits at the first equals sign only: DISPLAY=:9999 becomes DISPLAY and :9999, and
        // further equals signs would stay in the value.
        for (const QString& Pair : Case.Set)
            Environment.insert(Pair.section('=', 0, 0), Pair.section('=', 1));
        const TOutcome Outcome = RunGame(Environment, Case.Arguments);
        ASSERT_TRUE(Outcome.Finished) << "the game did not end";
        EXPECT_EQ(Outcome.Status, QProcess::NormalExit) << Outcome.Errors.toStdString();
        EXPECT_EQ(Outcome.ExitCode, 1) << Outcome.Errors.toStdString();
        // One newline means one line: any further advice printed by Qt would raise the count.
        EXPECT_EQ(Outcome.Errors.count('\n'), 1) << Outcome.Errors.toStdString();
        EXPECT_TRUE(Outcome.Errors.startsWith("frostvel: no display answers at " + Case.Named))
            << Outcome.Errors.toStdString();
    }
}

namespace {

struct TGeometry {
    int X = 0, Y = 0, Width = 0, Height = 0;
};

// The game's main window on Display once it is shown, or nothing within the deadline.
std::optional<TGeometry> ShownGameWindow(const TVirtualDisplay& Display, const QProcess& Game)
{
    // Matches a line of the xwininfo tree by title and by the first part of the window class, and
    // captures the window's id. The multiline option lets the caret match at the start of each
    // line, not just of the whole output.
    static const QRegularExpression WindowLine(QStringLiteral("^\\s*(0x[0-9a-f]+) \"Frostvel\": \\(\"frostvel\""),
                                               QRegularExpression::MultilineOption);
    std::optional<TGeometry> Found;
    // The result of the wait is not needed: Found stays empty both when the deadline passes and
    // when the game has ended, which stops the polling early.
    WaitFor([&] {
        if (Game.state() != QProcess::Running)
            return true;
        const QRegularExpressionMatch Match = WindowLine.match(
            Run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}, Display.Environment()));
        if (!Match.hasMatch())
            return false;
        const QString Info = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), Match.captured(1)}, Display.Environment());
        // A window is listed in the tree as soon as it is created; only a viewable one is really
        // shown, so its geometry is not read before that.
        if (!Info.contains(QStringLiteral("IsViewable")))
            return false;
        // Reads the number after a label of the xwininfo text. The minus sign is allowed because a
        // window can start left of or above the screen; a missing label gives 0, which ExpectFits
        // refuses for the width and height.
        const auto Field = [&Info](const char* Name) {
            return QRegularExpression(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(Name))).match(Info).captured(1).toInt();
        };
        Found = TGeometry{Field("Absolute upper-left X"), Field("Absolute upper-left Y"), Field("Width"), Field("Height")};
        return true;
    }, 30000);
    return Found;
}

// The window must lie wholly on the screen: on one 320 wide, X 0 with width 320 passes and X 1
// with the same width, 321 in all, does not. The ASSERT leaves only this helper, so the calling
// test goes on and still stops the game.
void ExpectFits(const std::optional<TGeometry>& Window, int ScreenWidth, int ScreenHeight)
{
    ASSERT_TRUE(Window.has_value()) << "no window";
    EXPECT_GE(Window->X, 0);
    EXPECT_GE(Window->Y, 0);
    EXPECT_GE(Window->Width, 1);
    EXPECT_GE(Window->Height, 1);
    EXPECT_LE(Window->X + Window->Width, ScreenWidth) << Window->X << " + " << Window->Width;
    EXPECT_LE(Window->Y + Window->Height, ScreenHeight) << Window->Y << " + " << Window->Height;
}

} // namespace

// On screens smaller than the window's 640 x 436 picture the window was larger than the
// screen, centred, and its menu bar above the screen's top edge.
TEST(SmallScreen, TheWindowStartsAtTheSizeThatFits)
{
    for (const QSize Size : {QSize(320, 200), QSize(160, 120)}) {
        SCOPED_TRACE(Size.width());
        TVirtualDisplay Display(QStringLiteral("%1x%2x24").arg(Size.width()).arg(Size.height()));
        ASSERT_TRUE(Display.Ready());
        QTemporaryDir Config;
        QProcessEnvironment Environment = Display.Environment();
        Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Config.path());
        QProcess Game;
        Game.setProcessEnvironment(Environment);
        // This test reads no output, so the game's messages go straight to the test's own.
        Game.setProcessChannelMode(QProcess::ForwardedChannels);
        Game.start(QStringLiteral(FROSTVEL_BINARY), QStringList());
        ASSERT_TRUE(Game.waitForStarted(10000));
        ExpectFits(ShownGameWindow(Display, Game), Size.width(), Size.height());
        EXPECT_EQ(Game.state(), QProcess::Running);
        Stop(Game);
    }
}

// QT_SCALE_FACTOR=0 or nan gave the window no size: a signed overflow in the centring, and no
// window in the normal build.
TEST(ScaleFactorThatMakesNoSense, GivesAWindowThatFitsAndSaysSo)
{
    TVirtualDisplay Display;
    ASSERT_TRUE(Display.Ready());
    // Zero, not a number, negative and infinite; the last is positive and finite but would shrink
    // any window to nothing.
    for (const char* Factor : {"0", "nan", "-2", "inf", "1e-300"}) {
        SCOPED_TRACE(Factor);
        QTemporaryDir Config;
        QProcessEnvironment Environment = Display.Environment();
        Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Config.path());
        Environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(Factor));
        QProcess Game;
        Game.setProcessEnvironment(Environment);
        Game.start(QStringLiteral(FROSTVEL_BINARY), QStringList());
        ASSERT_TRUE(Game.waitForStarted(10000));
        // The size of the default screen of TVirtualDisplay.
        ExpectFits(ShownGameWindow(Display, Game), 1920, 1080);
        EXPECT_EQ(Game.state(), QProcess::Running);
        Stop(Game);
        // Read after Stop, when the game can write no more. The message has to repeat the factor
        // as it was spelled, 1e-300 for example.
        EXPECT_TRUE(QString::fromLocal8Bit(Game.readAllStandardError())
                        .contains(QStringLiteral("frostvel: QT_SCALE_FACTOR=%1 is no scale for a window").arg(Factor)));
    }
}
