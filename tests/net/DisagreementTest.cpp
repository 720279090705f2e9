// Two games that disagree: a headless game plays against a session in the test's hands whose
// state hash of tick 100 is sent off by one bit, and late, when both have gone on past tick 120.
// Both stop at tick 100; the headless game keeps its replay and the state of that tick (not of
// the tick it stopped at) beside it, in its own folder and nowhere else, and the state it keeps
// is the one both games really had.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <enet/enet.h>

#include <optional>
#include <ostream>
#include <set>
#include <variant>
#include <vector>
#include <string>

#include "ChildProcess.h"
#include "core/match/MatchDump.h"
#include "core/match/MatchState.h"
#include "core/net/NetSession.h"
#include "core/platform/Random.h"
#include "core/replay/ReplayCheck.h"
#include "desktop/net/NetMatch.h"

namespace {

// A real session over a plain ENet host, serviced by the test; the hash of tick 100 it sends is
// altered and held back until the other side has run past tick 120.
class TLyingPeer {
public:
    // WordOnly: the hashes stay true, and the peer only says that the games disagree at tick 100.
    explicit TLyingPeer(bool WordOnly = false) : FWordOnly(WordOnly) { enet_initialize(); }
    ~TLyingPeer()
    {
        if (FHost != nullptr)
            enet_host_destroy(FHost);
        enet_deinitialize();
    }
    TLyingPeer(const TLyingPeer&) = delete;
    TLyingPeer& operator=(const TLyingPeer&) = delete;

    // Hosts on a port of 127.0.0.1 that the system picks.
    bool Host(const TMatchSetup& Settings, std::uint32_t TickLimit)
    {
        ENetAddress Address{};
        enet_address_set_host_ip(&Address, "127.0.0.1");
        FHost = enet_host_create(&Address, 1, Net::ChannelCount, 0, 0);
        FSession.emplace(Net::TNetSession::Host(FMatch, ThisGameVersion(), Settings, TRandom(31337).State(), TickLimit));
        Wire();
        return FHost != nullptr;
    }
    std::uint16_t Port() const
    {
        ENetAddress Bound{};
        enet_socket_get_address(FHost->socket, &Bound);
        return Bound.port;
    }
    bool Join(std::uint16_t Port)
    {
        FHost = enet_host_create(nullptr, 1, Net::ChannelCount, 0, 0);
        ENetAddress Address{};
        enet_address_set_host_ip(&Address, "127.0.0.1");
        Address.port = Port;
        FSession.emplace(Net::TNetSession::Join(FMatch, ThisGameVersion()));
        Wire();
        return FHost != nullptr && enet_host_connect(FHost, &Address, Net::ChannelCount, 0) != nullptr;
    }

    // Services the link and the session until the session's match is over or Ms have passed.
    void PlayUntilOver(int Ms)
    {
        QElapsedTimer Clock;
        Clock.start();
        while (FSession->Outcome() == Net::TOutcome::None && !FSaidIt && Clock.elapsed() < Ms)
            Service(1);
        Send();
    }
    // Keeps the link serviced (the last reliable messages acknowledged) while Child runs.
    void ServeWhile(TChild& Child, int Ms)
    {
        QElapsedTimer Clock;
        Clock.start();
        while (Child.Process().state() != QProcess::NotRunning && Clock.elapsed() < Ms) {
            Service(10);
            Child.Process().waitForFinished(0);
        }
    }

    const Net::TNetSession& Session() const { return *FSession; }
    // The text DumpMatch gave for this side's state after tick 100.
    const std::string& DumpAt100() const { return FDumpAt100; }

private:
    void Wire()
    {
        FClock.start();
        FSession->StateHash = [](const TMatch& Match) { return StateHash(Match); };
        FSession->TickRan = [this](std::uint32_t Tick, TMatchResult) {
            if (Tick == 100)
                FDumpAt100 = DumpMatch(FMatch, Tick);
        };
    }
    std::int64_t NowUs() const { return FClock.nsecsElapsed() / 1000; }
    void Service(std::uint32_t WaitMs)
    {
        ENetEvent Event;
        while (enet_host_service(FHost, &Event, WaitMs) > 0) {
            WaitMs = 0;
            if (Event.type == ENET_EVENT_TYPE_CONNECT) {
                FPeer = Event.peer;
                // As the game does: the time the connection took is the first round trip.
                FSession->Connected(NowUs(), NowUs() / 1000);
            } else if (Event.type == ENET_EVENT_TYPE_RECEIVE) {
                FSession->Received({Event.packet->data, Event.packet->dataLength}, NowUs());
                enet_packet_destroy(Event.packet);
            } else if (Event.type == ENET_EVENT_TYPE_DISCONNECT) {
                FSession->LinkClosed();
            }
        }
        FSession->Service(NowUs());
        Send();
    }
    void Send()
    {
        for (auto& Datagram : FSession->TakeOutgoing()) {
            const std::optional<Net::TMessage> Message = Net::Decode(Datagram.Bytes);
            if (!FWordOnly && Message && std::holds_alternative<Net::THash>(*Message) &&
                std::get<Net::THash>(*Message).Tick == 100) {
                Net::THash Wrong = std::get<Net::THash>(*Message);
                Wrong.Hash ^= 1;
                FHeld = Net::Encode(Wrong);
                continue;
            }
            SendNow(Datagram.Bytes, Datagram.Channel);
        }
        // Once this side has the other's commands for tick 120 + the input delay, the other has
        // run at least 120 ticks.
        const Net::TLockstep* Lock = FSession->Lockstep();
        if (FWordOnly && !FSaidIt && Lock != nullptr && FSession->TicksRun() >= 120u + Lock->InputDelay()) {
            SendNow(Net::Encode(Net::TEnd{Net::TEndReason::Disagree, 100}), Net::ReliableChannel);
            FSaidIt = true;
        }
        if (FHeld && (FSession->Outcome() != Net::TOutcome::None ||
                      (Lock != nullptr && FSession->TicksRun() >= 120u + Lock->InputDelay()))) {
            SendNow(*FHeld, Net::ReliableChannel);
            FHeld.reset();
        }
        enet_host_flush(FHost);
    }
    void SendNow(const std::vector<std::uint8_t>& Bytes, std::uint8_t Channel)
    {
        if (FPeer == nullptr)
            return;
        const enet_uint32 Flags =
            Channel == Net::CommandChannel ? ENET_PACKET_FLAG_UNSEQUENCED : ENET_PACKET_FLAG_RELIABLE;
        enet_peer_send(FPeer, Channel, enet_packet_create(Bytes.data(), Bytes.size(), Flags));
    }

    ENetHost* FHost = nullptr;
    ENetPeer* FPeer = nullptr;
    TMatch FMatch;
    std::optional<Net::TNetSession> FSession;
    QElapsedTimer FClock;
    std::optional<std::vector<std::uint8_t>> FHeld;
    std::string FDumpAt100;
    bool FWordOnly;
    bool FSaidIt = false;
};

// A headless game whose home, settings, data, temporary and working folders all lie in one
// folder of the test's, so that everything it writes can be found.
class TConfinedGame {
public:
    explicit TConfinedGame(const QStringList& Arguments)
    {
        const QDir Root(FRoot.path());
        for (const char* Sub : {"home", "config", "data", "tmp", "work"})
            Root.mkpath(QString::fromLatin1(Sub));
        QFile Ini(Root.filePath(QStringLiteral("config/Frostvel.INI")));
        Ini.open(QIODevice::WriteOnly);
        Ini.write("[Frostvel.Settings]\nGameSpeed=2\nComputerPlayer=3\n");
        Ini.close();
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        Environment.insert(QStringLiteral("HOME"), Root.filePath(QStringLiteral("home")));
        Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Root.filePath(QStringLiteral("config")));
        Environment.insert(QStringLiteral("XDG_DATA_HOME"), Root.filePath(QStringLiteral("data")));
        Environment.insert(QStringLiteral("TMPDIR"), Root.filePath(QStringLiteral("tmp")));
        FChild = std::make_unique<TChild>(QStringLiteral(FROSTVEL_BINARY), QStringList{"--headless"} + Arguments,
                                          Environment, Root.filePath(QStringLiteral("work")));
    }
    TChild& Child() { return *FChild; }
    QString Path(const QString& Relative) const { return QDir(FRoot.path()).filePath(Relative); }
    // Every file under the folder, relative to it.
    std::set<std::string> Files() const
    {
        std::set<std::string> Found;
        QDirIterator It(FRoot.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (It.hasNext())
            Found.insert(QDir(FRoot.path()).relativeFilePath(It.next()).toStdString());
        return Found;
    }

private:
    QTemporaryDir FRoot;
    std::unique_ptr<TChild> FChild;
};

QString ReadAll(const QString& Name)
{
    QFile File(Name);
    return File.open(QIODevice::ReadOnly) ? QString::fromLatin1(File.readAll()) : QString();
}

enum class TGameSide { Hosts, Joins };

void PrintTo(TGameSide Side, std::ostream* Out)
{
    *Out << (Side == TGameSide::Hosts ? "the game hosts" : "the game joins");
}

// The game in a folder of its own, hosting for Peer or joining it.
std::unique_ptr<TConfinedGame> StartAgainst(TLyingPeer& Peer, TGameSide Side)
{
    if (Side == TGameSide::Hosts) {
        auto Game = std::make_unique<TConfinedGame>(QStringList{"--host", "127.0.0.1:0", "--max-ticks", "1000"});
        const QString Port = Game->Child().WaitForOut(QStringLiteral("hosting on port (\\d+)"), 10000);
        if (Port.isEmpty() || !Peer.Join(static_cast<std::uint16_t>(Port.toUInt()))) {
            ADD_FAILURE() << "no game to join: " << Game->Child().Err().toStdString();
            return nullptr;
        }
        return Game;
    }
    TMatchSetup Settings;
    Settings.GameSpeed = 2;
    if (!Peer.Host(Settings, 1000)) {
        ADD_FAILURE() << "the peer cannot host";
        return nullptr;
    }
    return std::make_unique<TConfinedGame>(QStringList{"--join", QStringLiteral("127.0.0.1:%1").arg(Peer.Port())});
}

class Disagreement : public ::testing::TestWithParam<TGameSide> {};

TEST_P(Disagreement, BothStopAndTheGameKeepsItsReplayAndTheTicksState)
{
    TLyingPeer Peer;
    const std::unique_ptr<TConfinedGame> Game = StartAgainst(Peer, GetParam());
    ASSERT_NE(Game, nullptr);
    TChild& Child = Game->Child();

    Peer.PlayUntilOver(60000);
    Peer.ServeWhile(Child, 20000);
    ASSERT_EQ(Child.WaitForExit(10000), 1) << Child.Err().toStdString();
    // The peer's hashes were true: the difference is the game's finding, not the peer's.
    EXPECT_EQ(Peer.Session().Outcome(), Net::TOutcome::PeerDisagree);
    EXPECT_EQ(Peer.Session().DisagreeTick(), 100u);
    EXPECT_TRUE(Child.Err().contains(QStringLiteral("frostvel: The two games disagree at tick 100\n")))
        << Child.Err().toStdString();

    // The replay in the game's replay folder, the dump beside it under the replay's name.
    const QString Replay = Child.WaitForErr(QStringLiteral("replay kept in (.*)\\n"), 1000);
    const QString Dump = Child.WaitForErr(QStringLiteral("state of the disagreeing tick in (.*)\\n"), 1000);
    ASSERT_FALSE(Replay.isEmpty()) << Child.Err().toStdString();
    ASSERT_EQ(Dump, Replay + QStringLiteral(".tick-100.txt"));
    EXPECT_EQ(QFileInfo(Replay).absolutePath(), Game->Path(QStringLiteral("data/frostvel/replays")));

    // The very state both had after tick 100, in the same words.
    const QString Text = ReadAll(Dump);
    EXPECT_TRUE(Text.startsWith(QStringLiteral("tick 100, state "))) << Text.left(200).toStdString();
    ASSERT_FALSE(Peer.DumpAt100().empty());
    // (Only the first lines are printed on a difference: a dump runs to hundreds of lines.)
    EXPECT_TRUE(Text.toStdString() == Peer.DumpAt100())
        << "kept: " << Text.section('\n', 0, 1).toStdString() << "\nboth had: " << Peer.DumpAt100().substr(0, 200);

    // The kept replay plays back to the same hashes; it went on past tick 120.
    const TReplayCheck Check = CheckReplay(Replay);
    EXPECT_EQ(Check.ExitCode, 0) << Check.Line;
    const std::size_t After = Check.Line.find(" after ");
    ASSERT_NE(After, std::string::npos) << Check.Line;
    EXPECT_GE(std::stoul(Check.Line.substr(After + 7)), 120u) << Check.Line;

    // Nothing else was written: only the settings file the test put there, the replay, the dump.
    const std::string Folder = "data/frostvel/replays/";
    const std::set<std::string> Expected{"config/Frostvel.INI", Folder + QFileInfo(Replay).fileName().toStdString(),
                                         Folder + QFileInfo(Dump).fileName().toStdString()};
    EXPECT_EQ(Game->Files(), Expected);
}

// A peer that only says the games disagree, though every hash agreed: the game reports the
// peer's word as the peer's, exits with its own status and keeps no dump claiming a difference.
TEST_P(Disagreement, APeersWordAloneIsReportedAsThePeersWithoutADump)
{
    TLyingPeer Peer(true);
    const std::unique_ptr<TConfinedGame> Game = StartAgainst(Peer, GetParam());
    ASSERT_NE(Game, nullptr);
    TChild& Child = Game->Child();
    Peer.PlayUntilOver(60000);
    Peer.ServeWhile(Child, 20000);
    ASSERT_EQ(Child.WaitForExit(10000), 4) << Child.Err().toStdString();
    EXPECT_TRUE(Child.Err().contains(
        QStringLiteral("frostvel: The other game stopped: it reports that the two games disagree at tick 100\n")))
        << Child.Err().toStdString();
    EXPECT_FALSE(Child.Err().contains(QStringLiteral("The two games disagree"))) << Child.Err().toStdString();
    const QString Replay = Child.WaitForErr(QStringLiteral("replay kept in (.*)\\n"), 1000);
    ASSERT_FALSE(Replay.isEmpty()) << Child.Err().toStdString();
    const std::string Folder = "data/frostvel/replays/";
    EXPECT_EQ(Game->Files(),
              (std::set<std::string>{"config/Frostvel.INI", Folder + QFileInfo(Replay).fileName().toStdString()}));
}

INSTANTIATE_TEST_SUITE_P(GameSide, Disagreement, ::testing::Values(TGameSide::Hosts, TGameSide::Joins),
                         [](const ::testing::TestParamInfo<TGameSide>& Info) {
                             return std::string(Info.param == TGameSide::Hosts ? "GameHosts" : "GameJoins");
                         });

} // namespace
