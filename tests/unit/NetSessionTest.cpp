// Whole matches between two sessions over a simulated link (seeded delay, jitter and loss) on a
// simulated clock: both end in the same state, a silent peer is reported in time, versions that
// differ are refused, a settings change acts at the same tick on both sides.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <variant>
#include <vector>

#include "core/computer/ComputerPlayer.h"
#include "core/match/MatchState.h"
#include "core/net/NetSession.h"

namespace {

using Net::TNetSession;

// The second number is the rules number, which the refusal texts show as "(rules 1)".
constexpr Net::TVersion ThisVersion{Net::PackVersion(3, 1, 0), 1};

// One machine: its match, its computer in its own place, and its own view of the game's random
// generator (two matches share one process here).
struct TMachine {
    TMatch Match;
    TComputerSides Computers;
    TRandomState Random{};   // the host's random state at the start
    std::optional<TNetSession> Session;
    std::vector<std::pair<std::uint32_t, TMatchSetup>> Changes;   // tick ran next, settings

    template <typename F>
    void With(F&& Do)
    {
        Do();
    }
    void Wire(int Player)
    {
        Computers.Seed = 1000 + static_cast<std::uint64_t>(Player);
        Computers.Set(Player, true);
        Session->LocalCommand = [this, Player](const TMatch& M) {
            TTickCommands Commands{};
            Computers.Decide(M, Commands);
            return Commands[Player];
        };
        Session->StateHash = [](const TMatch& M) { return StateHash(M); };
        Session->MatchStarted = [this] { Computers.NewMatch(); };
        Session->SettingsChanged = [this](const TMatchSetup& S) {
            Changes.emplace_back(Session->TicksRun() + 1, S);
        };
    }
};

bool IsEnd(const std::vector<std::uint8_t>& Bytes)
{
    const std::optional<Net::TMessage> Message = Net::Decode(Bytes);
    return Message && std::holds_alternative<Net::TEnd>(*Message);
}

struct TLinkShape {
    std::int64_t RoundTripMs = 20;
    // Upper bound of the random extra delay on one way, not on the round trip.
    std::int64_t JitterMs = 0;
    // Chance from 0 to 1 that one transmission is lost. It must stay below 1, or the resend loop
    // in Send would never end for a reliable datagram.
    double Loss = 0;
};

// Datagrams in flight; the reliable channel never loses one (a resend is a late arrival).
class TLink {
public:
    // With the same seed and the same order of sends, delays and losses repeat exactly, so a
    // failing run can be replayed.
    TLink(TLinkShape Shape, std::uint64_t Seed) : FShape(Shape), FRandom(Seed) {}

    void Send(int To, TNetSession::TDatagram Datagram, std::int64_t NowUs)
    {
        const bool Reliable = Datagram.Channel == Net::ReliableChannel;
        std::int64_t Delay = FShape.RoundTripMs * 500 + Jitter();
        while (Chance() < FShape.Loss) {
            if (!Reliable)
                return;
            Delay += FShape.RoundTripMs * 1000 + 20'000;
        }
        // The reliable channel keeps its order.
        std::int64_t At = NowUs + Delay;
        if (Reliable) {
            At = std::max({At, FLastReliable[To] + 1, ReliableHeldUntil[To]});
            FLastReliable[To] = At;
        }
        FInFlight.emplace(At, TFlight{To, std::move(Datagram.Bytes)});
    }
    template <typename F>
    void DeliverUpTo(std::int64_t NowUs, F&& Deliver)
    {
        while (!FInFlight.empty() && FInFlight.begin()->first <= NowUs) {
            auto Node = FInFlight.extract(FInFlight.begin());
            Deliver(Node.mapped().To, Node.mapped().Bytes, Node.key());
        }
    }

    // Reliable datagrams to a machine arrive no sooner than this: a run of lost resends, each
    // after a longer wait.
    std::array<std::int64_t, 3> ReliableHeldUntil{};

private:
    struct TFlight {
        int To;
        std::vector<std::uint8_t> Bytes;
    };
    std::int64_t Jitter()
    {
        // Also avoids a remainder by zero below. A jitter of 2 ms yields 0 to 1999 us.
        if (FShape.JitterMs == 0)
            return 0;
        return static_cast<std::int64_t>(FRandom() % static_cast<std::uint64_t>(FShape.JitterMs * 1000));
    }
    // The result is below 1 and can be 0, so a Loss of 0 never drops anything.
    double Chance() { return std::uniform_real_distribution<double>(0, 1)(FRandom); }
    TLinkShape FShape;
    std::mt19937_64 FRandom;
    std::multimap<std::int64_t, TFlight> FInFlight;
    // Indexed by receiver, 1 or 2; slot 0 stays unused.
    std::array<std::int64_t, 3> FLastReliable{};
};

struct TNetGame {
    TMachine Machines[3];   // [1] host, [2] joiner
    TLink Link;
    std::int64_t Now = 0;
    // Affects only what the machine sends: it still receives and is still serviced.
    std::array<bool, 3> Silent{};   // a machine that stopped answering

    TNetGame(TLinkShape Shape, TMatchSetup Settings, std::uint32_t TickLimit,
             Net::TVersion JoinerVersion = ThisVersion)
        : Link(Shape, 77)
    {
        Machines[1].Random = TRandom(4242).State();
        Machines[1].Session.emplace(TNetSession::Host(Machines[1].Match, ThisVersion, Settings,
                                                      Machines[1].Random, TickLimit));
        Machines[2].Session.emplace(TNetSession::Join(Machines[2].Match, JoinerVersion));
        Machines[1].Wire(1);
        Machines[2].Wire(2);
        Machines[2].Session->Connected(0, Shape.RoundTripMs);
    }
    TNetSession& Session(int I) { return *Machines[I].Session; }

    std::array<std::int64_t, 3> ReliableLateUs{};   // a machine whose reliable messages come so late
    std::array<bool, 3> DropEnd{};                  // a machine whose end messages are all lost

    void Flush(int From)
    {
        for (auto& Datagram : Session(From).TakeOutgoing())
            if (!Silent[From] && !(DropEnd[From] && IsEnd(Datagram.Bytes)))
                Link.Send(3 - From, std::move(Datagram),
                          Now + (Datagram.Channel == Net::ReliableChannel ? ReliableLateUs[From] : 0));
    }
    // Runs the simulated clock in steps of StepUs until both have an outcome or Until passes.
    void Play(std::int64_t UntilUs, std::int64_t StepUs = 250)
    {
        for (; Now <= UntilUs; Now += StepUs) {
            Link.DeliverUpTo(Now, [this](int To, const std::vector<std::uint8_t>& Bytes, std::int64_t At) {
                Machines[To].With([&] { Session(To).Received(Bytes, At); });
            });
            for (int I = 1; I <= 2; ++I) {
                Machines[I].With([&] { Session(I).Service(Now); });
                Flush(I);
            }
            if (Session(1).Outcome() != Net::TOutcome::None && Session(2).Outcome() != Net::TOutcome::None)
                return;
        }
    }
};

TMatchSetup AtSpeed(std::uint8_t Ms)
{
    TMatchSetup S;
    S.GameSpeed = Ms;
    return S;
}

TEST(NetSession, BothEndInTheSameStateOverEveryLinkOfTheMatrix)
{
    struct TCase {
        std::uint8_t TickMs;
        TLinkShape Link;
        std::uint32_t Ticks;
    };
    const TCase Cases[] = {
        {30, {20, 2, 0}, 300}, {30, {80, 5, 0.05}, 300}, {30, {150, 10, 0.2}, 300},
        {1, {20, 2, 0}, 3000}, {1, {80, 5, 0.05}, 3000}, {1, {150, 10, 0.2}, 3000},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(::testing::Message() << int(C.TickMs) << " ms ticks, " << C.Link.RoundTripMs << " ms round trip, "
                                          << C.Link.Loss * 100 << "% loss");
        TNetGame Game(C.Link, AtSpeed(C.TickMs), C.Ticks);
        // Ten simulated minutes is only an upper bound; Play returns as soon as both sides have an
        // outcome.
        Game.Play(600'000'000);
        ASSERT_EQ(Game.Session(1).Outcome(), Net::TOutcome::MatchOver) << Game.Session(1).OutcomeText();
        ASSERT_EQ(Game.Session(2).Outcome(), Net::TOutcome::MatchOver) << Game.Session(2).OutcomeText();
        EXPECT_EQ(Game.Session(1).TicksRun(), C.Ticks);
        EXPECT_EQ(Game.Session(2).TicksRun(), C.Ticks);
        EXPECT_EQ(Game.Session(1).FinalHash(), Game.Session(2).FinalHash());
        // Hashes the matches directly as well, so the check does not rest only on what the
        // sessions report.
        EXPECT_EQ(StateHash(Game.Machines[1].Match), StateHash(Game.Machines[2].Match));
        // Without loss the clock keeps the game's pace once the first round trip is over.
        if (C.Link.Loss == 0 && C.TickMs == 30) {
            // In microseconds: 300 ticks of 30 ms plus a 20 ms round trip make 9 020 000, and the
            // 5% margin allows up to 9 471 000.
            const double Expected = double(C.Ticks) * C.TickMs * 1000 + double(C.Link.RoundTripMs) * 1000;
            EXPECT_LT(double(Game.Now), Expected * 1.05);
        }
    }
}

// A pause asked on either machine acts at the same tick on both: the matches stand still while
// the ticks between the machines go on, and play on together from the same state once resumed,
// whoever resumes.
TEST(NetSession, APauseOnEitherSideStopsBothAtTheSameTick)
{
    TNetGame Game({40, 4, 0.1}, AtSpeed(5), 600);
    struct TPause {
        std::uint32_t Tick;
        bool Paused;
        int By;
        bool operator==(const TPause&) const = default;
    };
    std::array<std::vector<TPause>, 3> Pauses;
    for (int I = 1; I <= 2; ++I)
        Game.Session(I).PauseChanged = [&Game, &Pauses, I](bool Paused, int By) {
            Pauses[static_cast<std::size_t>(I)].push_back({Game.Session(I).TicksRun() + 1, Paused, By});
        };
    Game.Play(400'000);
    ASSERT_EQ(Game.Session(1).Outcome(), Net::TOutcome::None);
    Game.Session(2).AskPause();
    Game.Play(Game.Now + 300'000);
    ASSERT_EQ(Pauses[1].size(), 1u);
    ASSERT_EQ(Pauses[2].size(), 1u);
    EXPECT_TRUE(Pauses[1][0] == Pauses[2][0]);
    EXPECT_TRUE(Pauses[1][0].Paused);
    EXPECT_EQ(Pauses[1][0].By, 2);
    EXPECT_TRUE(Game.Session(1).Paused() && Game.Session(2).Paused());
    EXPECT_EQ(Game.Session(1).PausedBy(), 2);
    const std::uint32_t Stood = Game.Session(1).MatchTicks();
    EXPECT_EQ(Stood, Pauses[1][0].Tick - 1);
    EXPECT_EQ(Game.Session(2).MatchTicks(), Stood);
    const std::uint64_t Hash = StateHash(Game.Machines[1].Match);
    EXPECT_EQ(StateHash(Game.Machines[2].Match), Hash);

    // Ticks go on between the machines, the matches do not.
    const std::uint32_t Before = Game.Session(1).TicksRun();
    Game.Play(Game.Now + 500'000);
    EXPECT_GT(Game.Session(1).TicksRun(), Before + 50);
    EXPECT_EQ(Game.Session(1).MatchTicks(), Stood);
    EXPECT_EQ(StateHash(Game.Machines[1].Match), Hash);

    Game.Session(1).AskPause();
    Game.Play(60'000'000);
    ASSERT_EQ(Game.Session(1).Outcome(), Net::TOutcome::MatchOver) << Game.Session(1).OutcomeText();
    ASSERT_EQ(Game.Session(2).Outcome(), Net::TOutcome::MatchOver) << Game.Session(2).OutcomeText();
    ASSERT_EQ(Pauses[1].size(), 2u);
    EXPECT_TRUE(Pauses[1] == Pauses[2]);
    EXPECT_FALSE(Pauses[1][1].Paused);
    EXPECT_EQ(Pauses[1][1].By, 1);
    EXPECT_EQ(Game.Session(1).MatchTicks(), 600u);
    EXPECT_EQ(Game.Session(2).MatchTicks(), 600u);
    EXPECT_EQ(Game.Session(1).FinalHash(), Game.Session(2).FinalHash());
    EXPECT_EQ(StateHash(Game.Machines[1].Match), StateHash(Game.Machines[2].Match));
}

TEST(NetSession, AHostsSettingsChangeActsAtTheSameTickOnBothSides)
{
    TNetGame Game({40, 4, 0.1}, AtSpeed(5), 900);
    Game.Play(400'000);
    ASSERT_EQ(Game.Session(1).Outcome(), Net::TOutcome::None);
    TMatchSetup Changed = AtSpeed(3);
    Changed.Rules.Sabotage = false;
    Changed.Rules.MultiColor = true;
    Changed.Rules.ElevationRate = 5;
    Game.Session(1).ChangeSettings(Changed);
    // The joiner cannot change them.
    Game.Session(2).ChangeSettings(AtSpeed(60));
    Game.Play(60'000'000);
    ASSERT_EQ(Game.Session(1).Outcome(), Net::TOutcome::MatchOver);
    ASSERT_EQ(Game.Session(2).Outcome(), Net::TOutcome::MatchOver);
    EXPECT_EQ(Game.Session(1).FinalHash(), Game.Session(2).FinalHash());
    std::vector<std::pair<std::uint32_t, TMatchSetup>> HostSettings, JoinerSettings;
    for (const auto& Change : Game.Machines[1].Changes)
        if (HostSettings.empty() || !(HostSettings.back().second == Change.second))
            HostSettings.push_back(Change);
    for (const auto& Change : Game.Machines[2].Changes)
        if (JoinerSettings.empty() || !(JoinerSettings.back().second == Change.second))
            JoinerSettings.push_back(Change);
    ASSERT_EQ(HostSettings.size(), 2u);
    EXPECT_EQ(HostSettings, JoinerSettings);
    EXPECT_EQ(Game.Session(2).Settings(), Changed);
}

// A new input delay goes out while a settings change is still on its way to its tick: the
// delay's change must carry the new settings, not put the old ones back after them.
TEST(NetSession, ADelayChangeDoesNotUndoASettingsChangeStillUnderWay)
{
    TMatchSetup Changed = AtSpeed(20);
    Changed.Rules.Sabotage = false;
    Changed.Rules.ElevationRate = 9;
    int DelayChangesWhilePending = 0;
    // The moment of the change sweeps across the ends of the first seconds, where the host
    // proposes new delays on a link whose jitter makes it wait.
    for (std::int64_t At = 900'000; At <= 3'100'000; At += 10'000) {
        SCOPED_TRACE(::testing::Message() << "change at " << At << " us");
        TNetGame Game({60, 40, 0}, AtSpeed(30), 150);
        Game.Play(At);
        ASSERT_EQ(Game.Session(1).Outcome(), Net::TOutcome::None);
        Game.Session(1).ChangeSettings(Changed);
        const std::size_t Before = Game.Machines[1].Changes.size();
        Game.Play(60'000'000);
        ASSERT_EQ(Game.Session(1).Outcome(), Net::TOutcome::MatchOver);
        ASSERT_EQ(Game.Session(2).Outcome(), Net::TOutcome::MatchOver);
        EXPECT_EQ(Game.Session(1).FinalHash(), Game.Session(2).FinalHash());
        EXPECT_EQ(Game.Session(1).Settings(), Changed);
        EXPECT_EQ(Game.Session(2).Settings(), Changed);
        if (Game.Machines[1].Changes.size() > Before + 1)
            ++DelayChangesWhilePending;
    }
    // The sweep did reach the case it is about.
    EXPECT_GT(DelayChangesWhilePending, 0);
}

// Over a lossy link the last hash may take seconds to come while the commands keep coming: the
// link is not lost, and both end agreed.
TEST(NetSession, ALastHashThatComesLateOverALiveLinkStillEndsTheMatchAgreed)
{
    TNetGame Game({20, 0, 0}, AtSpeed(30), 300);
    while (Game.Session(1).TicksRun() < 295 && Game.Now < 60'000'000)
        Game.Play(Game.Now + 1000);
    Game.ReliableLateUs[1] = 8'000'000;
    Game.Play(120'000'000);
    ASSERT_EQ(Game.Session(1).Outcome(), Net::TOutcome::MatchOver);
    ASSERT_EQ(Game.Session(2).Outcome(), Net::TOutcome::MatchOver) << Game.Session(2).OutcomeText();
    EXPECT_EQ(Game.Session(1).FinalHash(), Game.Session(2).FinalHash());
}

// The host agreed and left, its last word lost on the way: the joiner, agreed too, ends the
// match as played out when the link falls silent, not as lost.
TEST(NetSession, APeerThatLeavesAfterAgreeingWithoutItsLastWordEndsTheMatchAgreed)
{
    TNetGame Game({20, 0, 0}, AtSpeed(30), 300);
    Game.DropEnd[1] = true;
    Game.Play(120'000'000);
    ASSERT_EQ(Game.Session(1).Outcome(), Net::TOutcome::MatchOver);
    ASSERT_EQ(Game.Session(2).Outcome(), Net::TOutcome::MatchOver) << Game.Session(2).OutcomeText();
    EXPECT_EQ(Game.Session(1).FinalHash(), Game.Session(2).FinalHash());
}

TEST(NetSession, APeerThatFallsSilentIsReportedAsLostAfterFiveSeconds)
{
    // With a tick limit of 0 the match does not end by itself during the test.
    TNetGame Game({20, 0, 0}, AtSpeed(30), 0);
    Game.Play(2'000'000);
    ASSERT_EQ(Game.Session(1).Outcome(), Net::TOutcome::None);
    const std::uint32_t Ran = Game.Session(1).TicksRun();
    Game.Silent[2] = true;
    const std::int64_t Silence = Game.Now;
    Game.Play(Silence + 600'000);
    EXPECT_EQ(Game.Session(1).LinkStatus(Game.Now), Net::TLinkStatus::Waiting);
    // 600 ms would be 20 ticks at full pace. Without the peer's commands the host may only use up
    // the few it already has.
    EXPECT_LE(Game.Session(1).TicksRun(), Ran + 5);
    // This and the next Play bracket the five seconds with 100 ms on either side, which leaves
    // room for datagrams still in flight when the silence began.
    Game.Play(Silence + 4'900'000);
    EXPECT_EQ(Game.Session(1).Outcome(), Net::TOutcome::None);
    Game.Play(Silence + 5'100'000);
    EXPECT_EQ(Game.Session(1).Outcome(), Net::TOutcome::Lost);
    EXPECT_EQ(Game.Session(1).OutcomeText(), "Connection lost");
}

// Over a poor link the last hash can take several seconds to get across. The host, which had
// the joiner's, left five seconds after its last tick while the joiner still waited for the
// host's; the joiner saw the link close without having agreed and said "Connection lost".
TEST(NetSession, ALastHashThatTakesLongToArriveEndsTheMatchOnBothSides)
{
    TNetGame Game({150, 10, 0}, AtSpeed(30), 300);
    while (Game.Session(1).TicksRun() < 290 && Game.Now < 60'000'000)
        Game.Play(Game.Now + 1000);
    ASSERT_EQ(Game.Session(1).TicksRun(), 290u);
    // From the host's last ticks on: its last hash among them.
    Game.Link.ReliableHeldUntil[2] = Game.Now + 8'000'000;
    // A side that is done closes the link, and the other side's transport tells it so.
    std::array<bool, 3> Closed{};
    for (const std::int64_t Until = Game.Now + 30'000'000; Game.Now < Until;) {
        Game.Play(Game.Now + 1000);
        for (int I = 1; I <= 2; ++I)
            if (Game.Session(I).Outcome() != Net::TOutcome::None && !Closed[I]) {
                Closed[I] = true;
                Game.Session(3 - I).LinkClosed();
            }
        if (Closed[1] && Closed[2])
            break;
    }
    EXPECT_EQ(Game.Session(1).Outcome(), Net::TOutcome::MatchOver) << Game.Session(1).OutcomeText();
    EXPECT_EQ(Game.Session(2).Outcome(), Net::TOutcome::MatchOver) << Game.Session(2).OutcomeText();
    EXPECT_EQ(Game.Session(1).FinalHash(), Game.Session(2).FinalHash());
}

TEST(NetSession, APeerThatLeavesEndsTheMatchOnTheOtherSideAtOnce)
{
    TNetGame Game({20, 0, 0}, AtSpeed(30), 0);
    Game.Play(1'000'000);
    Game.Session(2).Leave();
    // Puts the farewell on the link at the current time, without waiting for the next step of
    // Play.
    Game.Flush(2);
    // 100 ms is ample for a 10 ms one-way trip and far short of the five-second timeout, so the
    // outcome must come from the message.
    Game.Play(Game.Now + 100'000);
    EXPECT_EQ(Game.Session(1).Outcome(), Net::TOutcome::Left);
    EXPECT_EQ(Game.Session(1).OutcomeText(), "The other player left");
}

TEST(NetSession, GamesOfAnotherVersionOrOtherRulesAreRefusedAndTheHostGoesOnHosting)
{
    const Net::TVersion Others[] = {{Net::PackVersion(3, 2, 0), 1}, {Net::PackVersion(3, 1, 0), 2}};
    for (const Net::TVersion& Other : Others) {
        TNetGame Game({20, 0, 0}, AtSpeed(30), 100, Other);
        Game.Session(1).Connected(0, 0);
        Game.Play(1'000'000);
        EXPECT_EQ(Game.Session(2).Outcome(), Net::TOutcome::Refused);
        EXPECT_FALSE(Game.Session(2).Started());
        EXPECT_NE(Game.Session(2).OutcomeText().find("the other 3.1.0 (rules 1)"), std::string::npos)
            << Game.Session(2).OutcomeText();
        // The host dropped that game and waits for the next.
        EXPECT_EQ(Game.Session(1).Outcome(), Net::TOutcome::None);
        EXPECT_FALSE(Game.Session(1).Started());
        EXPECT_TRUE(Game.Session(1).TakeDropPeer());
        EXPECT_FALSE(Game.Session(1).TakeDropPeer());
    }
}

// A link that never says Hello is dropped at the deadline, and not one whose Hello is merely
// slow; either way the host plays the next joiner's match out.
TEST(NetSession, TheHostDropsALinkWithoutAHelloAtTheDeadlineAndPlaysTheNextJoiner)
{
    TMatch Match;
    TNetSession Host = TNetSession::Host(Match, ThisVersion, AtSpeed(30), {1, 2, 3, 4}, 100);
    Host.Connected(0, 0);
    Host.Service(Net::HelloDeadlineMs * 1000 - 1000);
    EXPECT_FALSE(Host.TakeDropPeer());
    EXPECT_LE(Host.NextServiceUs(Net::HelloDeadlineMs * 1000 - 1000), Net::HelloDeadlineMs * 1000);
    Host.Service(Net::HelloDeadlineMs * 1000);
    EXPECT_TRUE(Host.TakeDropPeer());
    EXPECT_EQ(Host.Outcome(), Net::TOutcome::None);

    TNetGame Game({20, 0, 0}, AtSpeed(30), 100);
    Game.Session(1).Connected(0, 0);
    Game.ReliableLateUs[2] = (Net::HelloDeadlineMs - 500) * 1000;   // the Hello comes just in time
    Game.Play(60'000'000);
    EXPECT_FALSE(Game.Session(1).TakeDropPeer());
    EXPECT_EQ(Game.Session(1).Outcome(), Net::TOutcome::MatchOver) << Game.Session(1).OutcomeText();
    EXPECT_EQ(Game.Session(2).Outcome(), Net::TOutcome::MatchOver) << Game.Session(2).OutcomeText();
}

// What a joiner says when the match never began: nobody answered, or the host's welcome could
// not be used; "Connection lost" only for a link that was there.
TEST(NetSession, AJoinerSaysWhyNoMatchBegan)
{
    TMatch Match;
    TNetSession Unanswered = TNetSession::Join(Match, ThisVersion);
    Unanswered.PeerAddress = "10.1.2.3:24650";
    Unanswered.LinkClosed();
    EXPECT_EQ(Unanswered.Outcome(), Net::TOutcome::NoAnswer);
    EXPECT_EQ(Unanswered.OutcomeText(), "No game answers at 10.1.2.3:24650");

    TNetSession Welcomed = TNetSession::Join(Match, ThisVersion);
    Welcomed.Connected(0, 20);
    Welcomed.Received(Net::Encode(Net::TWelcome{ThisVersion.Game, ThisVersion.Rules, {}, {0, 0, 0, 0}, 3, 0}), 10'000);
    EXPECT_EQ(Welcomed.Outcome(), Net::TOutcome::Refused);
    EXPECT_FALSE(Welcomed.Started());
    EXPECT_EQ(Welcomed.OutcomeText(), "The host's game sent a match this game cannot take: its random state is all zeros");

    TNetSession Turned = TNetSession::Join(Match, ThisVersion);
    Turned.Connected(0, 20);
    Turned.Received(Net::Encode(Net::TBusy{Net::TBusyReason::Playing}), 10'000);
    EXPECT_EQ(Turned.Outcome(), Net::TOutcome::Refused);
    EXPECT_EQ(Turned.OutcomeText(), "That game has already started");

    TNetSession Linked = TNetSession::Join(Match, ThisVersion);
    Linked.Connected(0, 20);
    Linked.LinkClosed();
    EXPECT_EQ(Linked.OutcomeText(), "Connection lost");
}

TEST(NetSession, GarbageFromThePeerChangesNothing)
{
    TNetGame Game({20, 0, 0}, AtSpeed(30), 200);
    // A separate generator, so the junk does not disturb the link's own delays.
    std::mt19937_64 Random(5);
    std::int64_t Until = 0;
    while (Game.Session(1).Outcome() == Net::TOutcome::None && Until < 60'000'000) {
        Until += 10'000;
        Game.Play(Until);
        std::vector<std::uint8_t> Junk(Random() % 64);
        for (auto& Byte : Junk)
            Byte = static_cast<std::uint8_t>(Random());
        if (!Junk.empty())
            Junk[0] = static_cast<std::uint8_t>(1 + Random() % 7);   // mostly known kinds
        // Handed straight to the session, past the link, so loss and ordering there play no part.
        Game.Machines[1].With([&] { Game.Session(1).Received(Junk, Game.Now); });
        Game.Machines[2].With([&] { Game.Session(2).Received(Junk, Game.Now); });
    }
    // The loop ends once the host has its outcome; this gives the joiner time to reach its own.
    Game.Play(Game.Now + 10'000'000);
    // The same link seed and match seed without junk, so the final hashes can only match if the
    // junk left no trace in the match.
    TNetGame Clean({20, 0, 0}, AtSpeed(30), 200);
    Clean.Play(60'000'000);
    ASSERT_EQ(Game.Session(1).Outcome(), Net::TOutcome::MatchOver);
    ASSERT_EQ(Game.Session(2).Outcome(), Net::TOutcome::MatchOver);
    EXPECT_EQ(Game.Session(1).FinalHash(), Clean.Session(1).FinalHash());
}

} // namespace

namespace {

TEST(NetSession, BothStopAtTheFirstTickWhoseStatesDiffer)
{
    TNetGame Game({40, 4, 0.05}, AtSpeed(2), 0);
    // The joiner's state goes its own way after tick 250: the next hash, at 300, differs.
    std::uint32_t Ticks = 0;
    Game.Session(2).TickRan = [&Ticks](std::uint32_t Tick, TMatchResult) { Ticks = Tick; };
    // Flips the lowest bit of the reported hash only; the joiner's match itself is untouched. By
    // the hash at 300, Ticks is past 250 whether TickRan is called before or after it.
    Game.Session(2).StateHash = [&Ticks](const TMatch& M) { return StateHash(M) ^ (Ticks > 250 ? 1u : 0u); };
    Game.Play(60'000'000);
    // Both sides must name the same tick, although only the joiner's hash was altered.
    for (int I = 1; I <= 2; ++I) {
        EXPECT_EQ(Game.Session(I).Outcome(), Net::TOutcome::Disagree) << I;
        EXPECT_EQ(Game.Session(I).DisagreeTick(), 300u) << I;
        EXPECT_EQ(Game.Session(I).OutcomeText(), "The two games disagree at tick 300") << I;
    }
}

// A peer's word that the games disagree, when no hash differed here, is shown as the peer's.
TEST(NetSession, APeersReportOfADisagreementIsShownAsThePeers)
{
    TNetGame Game({20, 0, 0}, AtSpeed(30), 0);
    while (Game.Session(1).TicksRun() < 150 && Game.Now < 60'000'000)
        Game.Play(Game.Now + 1000);
    ASSERT_EQ(Game.Session(1).Outcome(), Net::TOutcome::None);
    Game.Machines[1].With([&] { Game.Session(1).Received(Net::Encode(Net::TEnd{Net::TEndReason::Disagree, 100}), Game.Now); });
    EXPECT_EQ(Game.Session(1).Outcome(), Net::TOutcome::PeerDisagree);
    EXPECT_EQ(Game.Session(1).DisagreeTick(), 100u);
    EXPECT_EQ(Game.Session(1).OutcomeText(),
              "The other game stopped: it reports that the two games disagree at tick 100");
}

} // namespace
