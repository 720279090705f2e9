// Two real headless games over 127.0.0.1, through a seeded UDP proxy: they end in the same
// state, equal to their replays checked offline, and report their pace; a killed peer is reported in
// time; another version is refused; garbage at the port changes nothing. Every port is picked
// by binding port 0, every wait polls for its condition with a deadline.
#include <gtest/gtest.h>

#include "HeldPort.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "HeadlessGame.h"
#include "core/net/NetProtocol.h"
#include "core/replay/ReplayCheck.h"

namespace {

// One headless game at this game speed.
class TGame : public THeadlessGame {
public:
    TGame(const QStringList& Arguments, int GameSpeed)
        : THeadlessGame(Arguments, "GameSpeed=" + std::to_string(GameSpeed) + "\n")
    {
    }
};

// One link and one match: {30, 80, 5, 20, 300} is 300 ticks of 30 ms over a round trip of 80 ms,
// with 5 ms of jitter and 20 percent loss.
struct TLinkCase {
    int TickMs;
    int RoundTripMs;
    int JitterMs;
    int LossPercent;
    int Ticks;
};

// Gives "tick30ms_rtt80ms_loss5". GoogleTest needs the names unique, and jitter and tick count are
// not in them, so two cases must differ in more than those.
std::string CaseName(const ::testing::TestParamInfo<TLinkCase>& Info)
{
    return "tick" + std::to_string(Info.param.TickMs) + "ms_rtt" + std::to_string(Info.param.RoundTripMs) + "ms_loss" +
           std::to_string(Info.param.LossPercent);
}

// The parameter as gtest prints it (and CTest's test names show it): its values, not its bytes.
void PrintTo(const TLinkCase& Case, std::ostream* Out)
{
    *Out << Case.Ticks << " ticks of " << Case.TickMs << " ms, round trip " << Case.RoundTripMs << " ms, jitter "
         << Case.JitterMs << " ms, loss " << Case.LossPercent << "%";
}

class NetMatrix : public ::testing::TestWithParam<TLinkCase> {};

TEST_P(NetMatrix, BothEndInTheSameStateAsTheirReplays)
{
    const TLinkCase C = GetParam();
    // Port 0 lets the system choose, and the host prints the port it got. Only the host is told
    // the number of ticks; the joiner has to end with it.
    TGame Host({"--host", "127.0.0.1:0", "--max-ticks", QString::number(C.Ticks)}, C.TickMs);
    const QString HostPort = Host.Child().WaitForOut(QStringLiteral("hosting on port (\\d+)"), 10000);
    ASSERT_FALSE(HostPort.isEmpty()) << Host.Child().Err().toStdString();
    // The joiner is given the proxy's port, so its traffic takes the bad link. The last argument
    // is the seed, made from the case so that each run repeats it: round trip 80 and loss 5 give
    // 1085.
    TChild Proxy(QStringLiteral(UDP_PROXY_BINARY),
                 {HostPort, QString::number(C.RoundTripMs), QString::number(C.JitterMs), QString::number(C.LossPercent),
                  QString::number(1000 + C.RoundTripMs + C.LossPercent)});
    const QString ProxyPort = Proxy.WaitForOut(QStringLiteral("proxy on port (\\d+)"), 10000);
    ASSERT_FALSE(ProxyPort.isEmpty());
    TGame Joiner({"--join", "127.0.0.1:" + ProxyPort}, C.TickMs);

    // Four times the nominal length and 30 seconds more: 300 ticks of 30 ms give 66000 ms, 3000
    // ticks of 1 ms give 42000 ms.
    const int Deadline = C.Ticks * C.TickMs * 4 + 30000;
    const int HostExit = Host.Child().WaitForExit(Deadline);
    const int JoinerExit = Joiner.Child().WaitForExit(10000);
    ASSERT_EQ(HostExit, 0) << Host.Child().Err().toStdString() << "joiner:\n" << Joiner.Child().Err().toStdString();
    ASSERT_EQ(JoinerExit, 0) << Joiner.Child().Err().toStdString() << "host:\n" << Host.Child().Err().toStdString();
    const std::string Line = Host.Line();
    EXPECT_NE(Line.find("after " + std::to_string(C.Ticks) + " ticks, state "), std::string::npos) << Line;
    // The line carries the final state, so equal lines mean that both games ended alike.
    EXPECT_EQ(Joiner.Line(), Line);
    for (TGame* Game : {&Host, &Joiner}) {
        const QString File = Game->ReplayFile();
        ASSERT_FALSE(File.isEmpty()) << Game->Child().Err().toStdString();
        // Each replay is played again from its file alone and must come to the very line the live
        // games printed.
        const TReplayCheck Check = CheckReplay(File);
        EXPECT_EQ(Check.ExitCode, 0) << Check.Line;
        EXPECT_EQ(Check.Line, Line);
    }
    // What the report quotes: pace, input delay, waits and bytes on the wire. The pace is
    // printed, not asserted: a busy machine may stall a game for longer than the clock makes up,
    // and a verdict must not depend on the load.
    std::printf("host:   %s", qPrintable(Host.Child().WaitForErr(QStringLiteral("(frostvel: \\d+ ticks in .*\\n)"), 100)));
    std::printf("joiner: %s", qPrintable(Joiner.Child().WaitForErr(QStringLiteral("(frostvel: \\d+ ticks in .*\\n)"), 100)));
}

// At 30 ms a tick, each of three round trips meets each of three loss rates. The 1 ms cases lose
// nothing but put many ticks into one round trip, up to 150.
INSTANTIATE_TEST_SUITE_P(
    Links, NetMatrix,
    ::testing::Values(TLinkCase{30, 20, 2, 0, 300}, TLinkCase{30, 20, 2, 5, 300}, TLinkCase{30, 20, 2, 20, 300},
                      TLinkCase{30, 80, 5, 0, 300}, TLinkCase{30, 80, 5, 5, 300}, TLinkCase{30, 80, 5, 20, 300},
                      TLinkCase{30, 150, 10, 0, 300}, TLinkCase{30, 150, 10, 5, 300}, TLinkCase{30, 150, 10, 20, 300},
                      TLinkCase{1, 20, 2, 0, 3000}, TLinkCase{1, 80, 5, 0, 3000}, TLinkCase{1, 150, 10, 0, 3000}),
    CaseName);

// A side that cannot keep the match says so, once, and still plays it to the end; the other side
// keeps it.
TEST(NetPlay, AReplayThatCannotBeWrittenIsReported)
{
    THeadlessGame Host({"--host", "127.0.0.1:0", "--max-ticks", "200"}, "GameSpeed=3\n", true);
    const QString Port = Host.Child().WaitForOut(QStringLiteral("hosting on port (\\d+)"), 10000);
    ASSERT_FALSE(Port.isEmpty()) << Host.Child().Err().toStdString();
    THeadlessGame Joiner({"--join", "127.0.0.1:" + Port}, "GameSpeed=3\n");
    ASSERT_EQ(Host.Child().WaitForExit(30000), 0) << Host.Child().Err().toStdString();
    ASSERT_EQ(Joiner.Child().WaitForExit(10000), 0) << Joiner.Child().Err().toStdString();
    const QString Said = Host.Child().Err();
    EXPECT_EQ(Said.count(QStringLiteral("Unable to write to ")), 1) << Said.toStdString();
    EXPECT_TRUE(Said.contains(QStringLiteral("Matches are not kept."))) << Said.toStdString();
    EXPECT_FALSE(Said.contains(QStringLiteral("replay kept in"))) << Said.toStdString();
    EXPECT_EQ(CheckReplay(Joiner.ReplayFile()).ExitCode, 0) << Joiner.Child().Err().toStdString();
}

TEST(NetPlay, APeerKilledMidMatchIsReportedAsLostAfterFiveSeconds)
{
    TGame Host({"--host", "127.0.0.1:0"}, 30);
    const QString Port = Host.Child().WaitForOut(QStringLiteral("hosting on port (\\d+)"), 10000);
    ASSERT_FALSE(Port.isEmpty());
    TGame Joiner({"--join", "127.0.0.1:" + Port}, 30);
    // Both must be in the match before the kill, or the host would be seen losing a peer it was
    // still greeting.
    ASSERT_FALSE(Host.Child().WaitForErr(QStringLiteral("(match started)"), 10000).isEmpty());
    ASSERT_FALSE(Joiner.Child().WaitForErr(QStringLiteral("(match started)"), 10000).isEmpty());
    // A killed program sends no goodbye, so the host can learn of it only from the silence.
    Joiner.Child().Kill();
    QElapsedTimer Clock;
    Clock.start();
    // Exit code 3 is the lost connection, apart from the 2 of a refused version.
    EXPECT_EQ(Host.Child().WaitForExit(20000), 3);
    const qint64 Took = Clock.elapsed();
    EXPECT_TRUE(Host.Child().Err().contains(QStringLiteral("Connection lost"))) << Host.Child().Err().toStdString();
    // Five seconds after the last datagram, which left the killed peer shortly before the kill;
    // the upper bound leaves a loaded machine room to schedule the host.
    EXPECT_GE(Took, 4000);
    EXPECT_LT(Took, 15000);
}

// A plain ENet peer in the test's hands, to speak for a game of another version.
class TFakePeer {
public:
    TFakePeer() { enet_initialize(); }
    ~TFakePeer()
    {
        if (FHost != nullptr)
            enet_host_destroy(FHost);
        enet_deinitialize();
    }
    bool Listen()
    {
        ENetAddress Address{};
        enet_address_set_host_ip(&Address, "127.0.0.1");
        Address.port = 0;
        FHost = enet_host_create(&Address, 1, Net::ChannelCount, 0, 0);
        return FHost != nullptr;
    }
    std::uint16_t Port() const
    {
        ENetAddress Bound{};
        enet_socket_get_address(FHost->socket, &Bound);
        return Bound.port;
    }
    bool Connect(std::uint16_t Port)
    {
        FHost = enet_host_create(nullptr, 1, Net::ChannelCount, 0, 0);
        ENetAddress Address{};
        enet_address_set_host_ip(&Address, "127.0.0.1");
        Address.port = Port;
        FPeer = enet_host_connect(FHost, &Address, Net::ChannelCount, 0);
        return FPeer != nullptr;
    }
    // Waits for the next connect (returns true) or message (into Message).
    bool WaitConnect(int Ms)
    {
        ENetEvent Event;
        QElapsedTimer Clock;
        Clock.start();
        while (Clock.elapsed() < Ms)
            if (enet_host_service(FHost, &Event, 20) > 0 && Event.type == ENET_EVENT_TYPE_CONNECT) {
                FPeer = Event.peer;
                return true;
            }
        return false;
    }
    // Waits until the other side closes the link.
    bool WaitDisconnect(int Ms)
    {
        ENetEvent Event;
        QElapsedTimer Clock;
        Clock.start();
        while (Clock.elapsed() < Ms)
            if (enet_host_service(FHost, &Event, 20) > 0) {
                if (Event.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(Event.packet);
                if (Event.type == ENET_EVENT_TYPE_DISCONNECT)
                    return true;
            }
        return false;
    }
    std::optional<Net::TMessage> WaitMessage(int Ms)
    {
        ENetEvent Event;
        QElapsedTimer Clock;
        Clock.start();
        while (Clock.elapsed() < Ms)
            if (enet_host_service(FHost, &Event, 20) > 0 && Event.type == ENET_EVENT_TYPE_RECEIVE) {
                const auto Message = Net::Decode({Event.packet->data, Event.packet->dataLength});
                enet_packet_destroy(Event.packet);
                return Message;
            }
        return std::nullopt;
    }
    void Send(const Net::TMessage& Message)
    {
        const auto Bytes = Net::Encode(Message);
        enet_peer_send(FPeer, Net::ReliableChannel,
                       enet_packet_create(Bytes.data(), Bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(FHost);
    }

private:
    ENetHost* FHost = nullptr;
    ENetPeer* FPeer = nullptr;
};

constexpr std::uint32_t OtherVersion = Net::PackVersion(0, 0, 1);

// Neither a game of another version nor a connection that never says Hello ends hosting or
// keeps the one place: the first is refused at once, the second dropped at the handshake
// deadline, and a real joiner that tried meanwhile gets in and plays the match out.
TEST(NetPlay, TheHostRefusesAnotherVersionDropsASquatterAndGoesOnHosting)
{
    TGame Host({"--host", "127.0.0.1:0", "--max-ticks", "100"}, 10);
    const QString Port = Host.Child().WaitForOut(QStringLiteral("hosting on port (\\d+)"), 10000);
    ASSERT_FALSE(Port.isEmpty());
    const auto PortNumber = static_cast<std::uint16_t>(Port.toUInt());
    {
        TFakePeer Other;
        ASSERT_TRUE(Other.Connect(PortNumber));
        ASSERT_TRUE(Other.WaitConnect(5000));
        Other.Send(Net::THello{OtherVersion, 1, 1});
        const auto Answer = Other.WaitMessage(5000);
        ASSERT_TRUE(Answer.has_value());
        EXPECT_TRUE(std::holds_alternative<Net::TRefuse>(*Answer));
        EXPECT_TRUE(Other.WaitDisconnect(5000));
    }
    EXPECT_EQ(Host.Child().Process().state(), QProcess::Running) << Host.Child().Err().toStdString();

    TFakePeer Squatter;
    ASSERT_TRUE(Squatter.Connect(PortNumber));
    ASSERT_TRUE(Squatter.WaitConnect(5000));
    QElapsedTimer Clock;
    Clock.start();
    TGame Joiner({"--join", "127.0.0.1:" + Port}, 10);
    EXPECT_TRUE(Squatter.WaitDisconnect(20000));
    const qint64 Dropped = Clock.elapsed();
    EXPECT_GE(Dropped, 4000);
    ASSERT_EQ(Host.Child().WaitForExit(40000), 0) << Host.Child().Err().toStdString();
    ASSERT_EQ(Joiner.Child().WaitForExit(10000), 0) << Joiner.Child().Err().toStdString();
    EXPECT_EQ(Host.Line(), Joiner.Line());
}

// A game that tries to join a match already under way hears so at once, and the match goes on.
TEST(NetPlay, AGameThatJoinsAMatchUnderWayIsToldItHasStarted)
{
    TGame Host({"--host", "127.0.0.1:0", "--max-ticks", "1000"}, 10);
    const QString Port = Host.Child().WaitForOut(QStringLiteral("hosting on port (\\d+)"), 10000);
    ASSERT_FALSE(Port.isEmpty());
    TGame Joiner({"--join", "127.0.0.1:" + Port}, 10);
    ASSERT_FALSE(Host.Child().WaitForErr(QStringLiteral("(match started)"), 10000).isEmpty());
    TGame Late({"--join", "127.0.0.1:" + Port}, 10);
    EXPECT_EQ(Late.Child().WaitForExit(10000), 2);
    EXPECT_TRUE(Late.Child().Err().contains(QStringLiteral("frostvel: That game has already started\n")))
        << Late.Child().Err().toStdString();
    ASSERT_EQ(Host.Child().WaitForExit(40000), 0) << Host.Child().Err().toStdString();
    ASSERT_EQ(Joiner.Child().WaitForExit(10000), 0) << Joiner.Child().Err().toStdString();
    EXPECT_EQ(Host.Line(), Joiner.Line());
}

// Where no game hosts, the joiner says so, not that a connection was lost.
TEST(NetPlay, AJoinerWhereNoGameHostsSaysSo)
{
    const THeldPort Held(SOCK_DGRAM);
    ASSERT_NE(Held.Port(), 0);
    const QString Where = QStringLiteral("127.0.0.1:%1").arg(Held.Port());
    // The port is this test's and answers nothing.
    TGame Joiner({"--join", Where}, 10);
    EXPECT_EQ(Joiner.Child().WaitForExit(40000), 2);
    EXPECT_TRUE(Joiner.Child().Err().contains("frostvel: No game answers at " + Where + "\n"))
        << Joiner.Child().Err().toStdString();
    EXPECT_FALSE(Joiner.Child().Err().contains(QStringLiteral("Connection lost"))) << Joiner.Child().Err().toStdString();
}

TEST(NetPlay, TheJoinerRefusesAHostOfAnotherVersion)
{
    TFakePeer Host;
    ASSERT_TRUE(Host.Listen());
    TGame Joiner({"--join", QStringLiteral("127.0.0.1:%1").arg(Host.Port())}, 30);
    ASSERT_TRUE(Host.WaitConnect(10000));
    const auto Hello = Host.WaitMessage(5000);
    ASSERT_TRUE(Hello.has_value() && std::holds_alternative<Net::THello>(*Hello));
    Net::TWelcome Welcome;
    Welcome.RandomState = {1, 2, 3, 4};
    Welcome.GameVersion = OtherVersion;
    Welcome.RulesVersion = std::get<Net::THello>(*Hello).RulesVersion;
    Host.Send(Welcome);
    const auto Answer = Host.WaitMessage(5000);
    ASSERT_TRUE(Answer.has_value());
    EXPECT_TRUE(std::holds_alternative<Net::TRefuse>(*Answer));
    EXPECT_EQ(Joiner.Child().WaitForExit(10000), 2);
    EXPECT_TRUE(Joiner.Child().Err().contains(QStringLiteral("the other 0.0.1"))) << Joiner.Child().Err().toStdString();
}

TEST(NetPlay, GarbageSentToTheHostsPortChangesNothing)
{
    // 200 ticks of 10 ms take about two seconds, and the junk flows from the joiner's start until
    // the host ends.
    TGame Host({"--host", "127.0.0.1:0", "--max-ticks", "200"}, 10);
    const QString Port = Host.Child().WaitForOut(QStringLiteral("hosting on port (\\d+)"), 10000);
    ASSERT_FALSE(Port.isEmpty());
    TGame Joiner({"--join", "127.0.0.1:" + Port}, 10);

    const int Socket = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in To{};
    To.sin_family = AF_INET;
    To.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    To.sin_port = htons(static_cast<std::uint16_t>(Port.toUInt()));
    // A fixed seed gives the same bytes in each run, though how many are sent depends on how long
    // the host lives.
    std::mt19937_64 Random(99);
    std::vector<std::uint8_t> Junk;
    while (Host.Child().Process().state() == QProcess::Running) {
        // From 0 to 199 bytes, so empty datagrams are among them.
        Junk.resize(Random() % 200);
        for (auto& Byte : Junk)
            Byte = static_cast<std::uint8_t>(Random());
        sendto(Socket, Junk.data(), Junk.size(), 0, reinterpret_cast<const sockaddr*>(&To), sizeof To);
        // Paces the junk to about one datagram in 2 ms, and lets QProcess notice the end of the
        // host: no event loop runs here, so the state the loop tests would otherwise never change.
        Host.Child().Process().waitForFinished(2);
    }
    close(Socket);
    ASSERT_EQ(Host.Child().WaitForExit(30000), 0) << Host.Child().Err().toStdString();
    ASSERT_EQ(Joiner.Child().WaitForExit(10000), 0) << Joiner.Child().Err().toStdString();
    EXPECT_EQ(Host.Line(), Joiner.Line());
}

} // namespace
