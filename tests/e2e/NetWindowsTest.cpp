// A short network match between two real windows under Xvfb: the host hosts from the command
// line, the other joins it, the computers play both sides, and both keep the same match.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "E2ESupport.h"
#include "core/replay/ReplayCheck.h"

#include <algorithm>
#include <string>

namespace {

// A UDP port of 127.0.0.1 that was free a moment ago: bound at port 0, read back, let go.
std::uint16_t FreeUdpPort()
{
    const int Socket = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed sin_port asks the kernel to pick the port, so getsockname has to follow the bind
    // to learn which one it was.
    bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address);
    socklen_t Length = sizeof Address;
    getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length);
    close(Socket);
    // sin_port is in network byte order; ntohs gives the number as it is written on the command
    // line.
    return ntohs(Address.sin_port);
}

// The replays a game kept with its data in Home, by name, so the oldest first.
QStringList KeptReplays(const QString& Home)
{
    const QDir Folder(Home + QStringLiteral("/frostvel/replays"));
    QStringList Files;
    for (const QString& Name : Folder.entryList({QStringLiteral("*.frostvel-replay")}, QDir::Files, QDir::Name))
        Files << Folder.filePath(Name);
    return Files;
}

struct TWindowGame {
    QTemporaryDir Home;
    QProcess Process;

    TWindowGame(const TVirtualDisplay& Display, const QStringList& Arguments)
    {
        QFile Ini(Home.filePath(QStringLiteral("Frostvel.INI")));
        Ini.open(QIODevice::WriteOnly);
        Ini.write("[Frostvel.Settings]\nGameSpeed=5\nComputerPlayer=3\n");
        Ini.close();
        QProcessEnvironment Environment = Display.Environment();
        Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Home.path());
        Environment.insert(QStringLiteral("XDG_DATA_HOME"), Home.path());
        Process.setProcessEnvironment(Environment);
        Process.start(QStringLiteral(FROSTVEL_BINARY), Arguments);
        Process.waitForStarted(10000);
    }
    ~TWindowGame() { Stop(Process); }
    QString Replay() const
    {
        const QStringList Files = Replays();
        return Files.isEmpty() ? QString() : Files.first();
    }
    QStringList Replays() const { return KeptReplays(Home.path()); }
    // A key pressed in this game's window, as a player would: the window has the keyboard first.
    void Press(const TVirtualDisplay& Display, const QString& Key)
    {
        const QString Window = Run(QStringLiteral("xdotool"),
                                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                    QString::number(Process.processId())},
                                   Display.Environment())
                                   .section(QLatin1Char('\n'), 0, 0);
        ASSERT_FALSE(Window.isEmpty());
        Run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), Window}, Display.Environment());
        Run(QStringLiteral("xdotool"), {QStringLiteral("key"), Key}, Display.Environment());
    }
};

// A host of a match of Ticks ticks and a joiner, on a port of 127.0.0.1.
struct TWindowPair {
    TWindowPair(const TVirtualDisplay& Display, int Ticks)
        : Port(QString::number(FreeUdpPort())),
          Host(Display, {QStringLiteral("--host"), QStringLiteral("127.0.0.1:") + Port, QStringLiteral("--max-ticks"),
                         QString::number(Ticks)}),
          Joiner(Display, {QStringLiteral("--join"), QStringLiteral("127.0.0.1:") + Port})
    {
    }
    QString Port;
    TWindowGame Host;
    TWindowGame Joiner;
};

TEST(NetWindows, TwoWindowsPlayOneMatchOverTheNetwork)
{
    TVirtualDisplay Display;
    ASSERT_TRUE(Display.Ready());
    TWindowPair Pair(Display, 600);
    TWindowGame& Host = Pair.Host;
    TWindowGame& Joiner = Pair.Joiner;
    ASSERT_TRUE(WaitFor([&] { return !Host.Replay().isEmpty() && !Joiner.Replay().isEmpty(); }, 60000))
        << "no replay kept on " << (Host.Replay().isEmpty() ? "the host" : "the joiner");
    EXPECT_TRUE(Host.Process.state() == QProcess::Running && Joiner.Process.state() == QProcess::Running);
    const TReplayCheck HostCheck = CheckReplay(Host.Replay());
    const TReplayCheck JoinerCheck = CheckReplay(Joiner.Replay());
    EXPECT_EQ(HostCheck.ExitCode, 0) << HostCheck.Line;
    EXPECT_EQ(HostCheck.Line, JoinerCheck.Line);
    EXPECT_NE(HostCheck.Line.find(" after 600 ticks"), std::string::npos) << HostCheck.Line;
}

// The joiner leaves the match with New Game once it has run well past the hundred ticks a left
// match needs to be kept: both sides keep it, and both replays check.
TEST(NetWindows, AMatchTheJoinerLeavesIsKeptOnBothSides)
{
    TVirtualDisplay Display;
    ASSERT_TRUE(Display.Ready());
    const QString Address = QStringLiteral("127.0.0.1:") + QString::number(FreeUdpPort());
    const QString Settings = QStringLiteral("[Frostvel.Settings]\nGameSpeed=5\nComputerPlayer=3\nMultiColor=0\n");
    QTemporaryDir HostData, JoinerData;
    TGameProcess Host(Display, TLaunch{.SettingsText = Settings, .Arguments = {QStringLiteral("--host"), Address},
                                       .DataHome = HostData.path()});
    TGameProcess Joiner(Display, TLaunch{.SettingsText = Settings, .Arguments = {QStringLiteral("--join"), Address},
                                         .DataHome = JoinerData.path()});
    ASSERT_TRUE(Host.Started() && Joiner.Started());
    // A flake a tick falls on each side, a row a tick: until the view is full, the snow in it
    // counts the ticks. A cell is a square of pixels at the window's scale.
    const auto SnowCells = [](const TPicture& Picture) {
        int Pixels = 0;
        for (int Y = 0; Y < Picture.Height; ++Y)
            for (int X = 0; X < Picture.Width; ++X)
                Pixels += Picture.At(X, Y) == White ? 1 : 0;
        const int Scale = std::max(1, Picture.Height / 218);
        return Pixels / (Scale * Scale);
    };
    ASSERT_TRUE(Joiner.WaitFor([&](const TPicture& Picture) { return SnowCells(Picture) >= 2 * 150; }, 60000))
        << "the match does not run";
    Joiner.Xdotool({QStringLiteral("key"), QStringLiteral("--window"), Joiner.Window(), QStringLiteral("F2")});

    const auto Kept = [](const QTemporaryDir& Data) { return KeptReplays(Data.path()).value(0); };
    ASSERT_TRUE(WaitFor([&] { return !Kept(HostData).isEmpty() && !Kept(JoinerData).isEmpty(); }, 30000))
        << "no replay kept on " << (Kept(HostData).isEmpty() ? "the host" : "the joiner");
    for (const QString& File : {Kept(HostData), Kept(JoinerData)}) {
        SCOPED_TRACE(File.toStdString());
        const TReplayCheck Check = CheckReplay(File);
        EXPECT_EQ(Check.ExitCode, 0) << Check.Line;
        ASSERT_EQ(Check.Line.rfind("Left after ", 0), 0u) << Check.Line;
        EXPECT_GE(std::stoul(Check.Line.substr(std::string("Left after ").size())), 150u) << Check.Line;
    }
    EXPECT_TRUE(Host.Running() && Joiner.Running());
}

// After a match both players ask for the next one with a key, and it is played over the same
// link with the same settings, without the dialog: each keeps a second replay, the same on both.
TEST(NetWindows, BothAskForARematchAndPlayItWithoutTheDialog)
{
    TVirtualDisplay Display;
    ASSERT_TRUE(Display.Ready());
    TWindowPair Pair(Display, 300);
    TWindowGame& Host = Pair.Host;
    TWindowGame& Joiner = Pair.Joiner;
    ASSERT_TRUE(WaitFor([&] { return Host.Replays().size() == 1 && Joiner.Replays().size() == 1; }, 60000))
        << "no first match on " << (Host.Replays().isEmpty() ? "the host" : "the joiner");
    const QString HostFirst = Host.Replay();
    const QString JoinerFirst = Joiner.Replay();

    Host.Press(Display, QStringLiteral("Return"));
    Joiner.Press(Display, QStringLiteral("F2"));
    ASSERT_TRUE(WaitFor([&] { return Host.Replays().size() == 2 && Joiner.Replays().size() == 2; }, 60000))
        << "no rematch kept on " << (Host.Replays().size() < 2 ? "the host" : "the joiner");
    EXPECT_TRUE(Host.Process.state() == QProcess::Running && Joiner.Process.state() == QProcess::Running);
    QStringList HostSecond = Host.Replays();
    HostSecond.removeAll(HostFirst);
    QStringList JoinerSecond = Joiner.Replays();
    JoinerSecond.removeAll(JoinerFirst);
    ASSERT_EQ(HostSecond.size(), 1);
    ASSERT_EQ(JoinerSecond.size(), 1);
    const TReplayCheck First = CheckReplay(HostFirst);
    const TReplayCheck HostCheck = CheckReplay(HostSecond.first());
    const TReplayCheck JoinerCheck = CheckReplay(JoinerSecond.first());
    EXPECT_EQ(HostCheck.ExitCode, 0) << HostCheck.Line;
    EXPECT_EQ(HostCheck.Line, JoinerCheck.Line);
    EXPECT_NE(HostCheck.Line.find(" after 300 ticks"), std::string::npos) << HostCheck.Line;
    // A new match, not the first played again.
    EXPECT_NE(HostCheck.Line, First.Line);
}

} // namespace
