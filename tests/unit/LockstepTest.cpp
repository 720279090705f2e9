// Lockstep without sockets or clocks: two engines handed each other's datagrams by the test,
// with the time given as a number.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/net/Lockstep.h"

namespace {

using Net::TLockstep;

TPlayerCommand Cmd(int Bits)
{
    return TPlayerCommand::FromBits(static_cast<std::uint8_t>(Bits));
}

TEST(InputDelay, FollowsHalfTheRoundTripItsJitterAndOneSendInterval)
{
    struct TCase {
        std::int64_t Rtt, Jitter, Tick;
        std::uint16_t Delay;
    };
    const TCase Cases[] = {
        {20, 2, 30, 2}, {80, 2, 30, 3}, {150, 2, 30, 4},
        {20, 2, 1, 17}, {80, 2, 1, 47}, {150, 2, 1, 82},
        {0, 0, 60, 1},                  // never below one tick
        {60000, 0, 1, Net::MaxInputDelay},
        {-5, -5, 0, 5},                 // nonsense in: a 1 ms tick, no round trip
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(Net::InputDelayFor(C.Rtt, C.Jitter, C.Tick), C.Delay) << C.Rtt << " ms at " << C.Tick << " ms ticks";
}

// Runs every tick both can run, the host's commands the tick number's low bits, the joiner's
// the high ones; returns how many ticks each ran.
struct TPair {
    TLockstep Host{1, 3, 30, 0};
    TLockstep Joiner{2, 3, 30, 0};
    std::vector<TTickCommands> HostRan, JoinerRan;

    static void RunAll(TLockstep& Side, std::vector<TTickCommands>& Ran, int Bits)
    {
        while (Side.CanRun()) {
            Ran.push_back(Side.Commands());
            Side.Ran(Cmd(static_cast<int>(Side.NextTick()) * Bits), 0);
        }
    }
    void Step(bool HostToJoiner = true, bool JoinerToHost = true)
    {
        const Net::TCommands FromHost = Host.Outgoing(0);
        const Net::TCommands FromJoiner = Joiner.Outgoing(0);
        if (HostToJoiner) {
            EXPECT_TRUE(Joiner.Receive(FromHost, 0));
        }
        if (JoinerToHost) {
            EXPECT_TRUE(Host.Receive(FromJoiner, 0));
        }
        RunAll(Host, HostRan, 1);
        RunAll(Joiner, JoinerRan, 8);
    }
};

TEST(Lockstep, BothSidesRunTheSameCommandsAnInputDelayAfterTheyWereGiven)
{
    TPair P;
    // The first InputDelay ticks hold nothing on either side: they run without a word.
    for (int I = 0; I < 3; ++I) {
        ASSERT_TRUE(P.Host.CanRun());
        P.Host.Ran(Cmd(0), 0);
    }
    EXPECT_FALSE(P.Host.CanRun());
    P.Host = TLockstep(1, 3, 30, 0);
    for (int I = 0; I < 20; ++I)
        P.Step();
    ASSERT_GE(P.HostRan.size(), 40u);
    ASSERT_GE(P.JoinerRan.size(), 40u);
    for (std::size_t T = 0; T < 40; ++T) {
        const auto Tick = static_cast<int>(T) + 1;
        EXPECT_EQ(P.HostRan[T], P.JoinerRan[T]) << "tick " << Tick;
        // The first three ticks hold nothing; after them, what was given three ticks before.
        const TPlayerCommand One = Tick <= 3 ? Cmd(0) : Cmd(Tick - 3);
        const TPlayerCommand Two = Tick <= 3 ? Cmd(0) : Cmd((Tick - 3) * 8);
        EXPECT_EQ(P.HostRan[T][1], One) << "tick " << Tick;
        EXPECT_EQ(P.HostRan[T][2], Two) << "tick " << Tick;
    }
}

TEST(Lockstep, ALostDatagramCostsNothingButTheWaitForTheNext)
{
    TPair P;
    P.Step();
    const std::size_t Before = P.HostRan.size();
    P.Step(false, false);   // both lost
    P.Step(false, true);    // the joiner's gets through
    P.Step();
    EXPECT_GT(P.HostRan.size(), Before);
    for (int I = 0; I < 10; ++I)
        P.Step();
    const std::size_t Common = std::min(P.HostRan.size(), P.JoinerRan.size());
    ASSERT_GE(Common, 30u);
    for (std::size_t T = 0; T < Common; ++T)
        EXPECT_EQ(P.HostRan[T], P.JoinerRan[T]) << "tick " << T + 1;
}

TEST(Lockstep, ADatagramThatBreaksTheWindowIsIgnoredWhole)
{
    TPair P;
    P.Step();
    const Net::TCommands Good = P.Joiner.Outgoing(0);
    struct TCase {
        const char* Name;
        Net::TCommands Bad;
    };
    std::vector<TCase> Cases;
    Net::TCommands Gap = Good;
    Gap.FirstTick = P.Host.NextTick() + 100;
    Cases.push_back({"starts beyond a gap", Gap});
    Net::TCommands Ack = Good;
    Ack.Ack = 1000;
    Cases.push_back({"acknowledges what was never sent", Ack});
    Net::TCommands Far = Good;
    Far.Commands.assign(Net::MaxCommands, Cmd(1));
    Far.FirstTick = 1;
    Cases.push_back({"fits the window", Far});   // the one good case: a full datagram is fine
    for (const TCase& Case : Cases) {
        TPair Q;
        Q.Step();
        const bool Fits = std::string(Case.Name) == "fits the window";
        EXPECT_EQ(Q.Host.Receive(Case.Bad, 0), Fits) << Case.Name;
    }
    // Within the window means within Ring ticks of the next tick to run.
    TLockstep Host(1, 3, 30, 0);
    Net::TCommands Beyond;
    Beyond.FirstTick = 1;
    for (std::uint32_t Start = 1; Start <= Net::TickWindow; Start += Net::MaxCommands) {
        Beyond.FirstTick = Start;
        Beyond.Commands.assign(Net::MaxCommands, Cmd(2));
        const bool Fits = Start + Net::MaxCommands - 1 < Net::TickWindow + 1;
        EXPECT_EQ(Host.Receive(Beyond, 0), Fits) << "from tick " << Start;
        if (!Fits)
            break;
    }
}

TEST(Lockstep, ASettingsChangeActsAtTheSameTickEvenWhenItComesAfterTheCommands)
{
    TPair P;
    for (int I = 0; I < 3; ++I)
        P.Step();
    TMatchSetup Faster;
    Faster.GameSpeed = 10;
    const Net::TChange Change = P.Host.IssueChange(Faster, 5);
    EXPECT_EQ(Change.Tick, P.Host.NextTick() + 3);

    // Only commands reach the joiner: it stops before the change's tick and waits for it.
    for (int I = 0; I < 5; ++I) {
        const Net::TCommands FromHost = P.Host.Outgoing(0);
        EXPECT_TRUE(P.Joiner.Receive(FromHost, 0));
        EXPECT_TRUE(P.Host.Receive(P.Joiner.Outgoing(0), 0));
        while (P.Host.CanRun()) {
            if (const auto Due = P.Host.TakeDueChange()) {
                EXPECT_EQ(P.Host.NextTick(), Change.Tick);
            }
            P.Host.Ran(Cmd(1), 0);
        }
        while (P.Joiner.CanRun()) {
            EXPECT_FALSE(P.Joiner.TakeDueChange());
            P.Joiner.Ran(Cmd(2), 0);
        }
    }
    // Commands sent after the change wait for it, so the joiner has not passed the change's tick.
    EXPECT_LE(P.Joiner.NextTick(), Change.Tick);
    EXPECT_FALSE(P.Joiner.CanRun());

    Net::TChange OutOfOrder = Change;
    OutOfOrder.Serial = 2;
    EXPECT_FALSE(P.Joiner.Receive(OutOfOrder));
    ASSERT_TRUE(P.Joiner.Receive(Change));
    std::optional<Net::TChange> Due;
    while (P.Joiner.CanRun() && !(Due = P.Joiner.TakeDueChange()))
        P.Joiner.Ran(Cmd(2), 0);
    ASSERT_TRUE(Due.has_value());
    EXPECT_EQ(P.Joiner.NextTick(), Change.Tick);
    EXPECT_EQ(Due->Settings.GameSpeed, 10);
    EXPECT_EQ(P.Joiner.InputDelay(), 5);
}

TEST(Lockstep, WaitingAfterHalfASecondWithoutCommandsLostAfterFiveWithoutAnything)
{
    struct TCase {
        std::int64_t Now;
        bool HeardAt3000;
        Net::TLinkStatus Status;
    };
    const TCase Cases[] = {
        {499, false, Net::TLinkStatus::Playing},
        {500, false, Net::TLinkStatus::Waiting},
        {4999, false, Net::TLinkStatus::Waiting},
        {5000, false, Net::TLinkStatus::Lost},
        {7999, true, Net::TLinkStatus::Waiting},   // a datagram without new commands: still waiting
        {8000, true, Net::TLinkStatus::Lost},
    };
    const auto RunFreeTicks = [](TLockstep& Side) {
        while (Side.CanRun())
            Side.Ran(Cmd(0), 0);
    };
    for (const TCase& C : Cases) {
        TLockstep Side(1, 2, 30, 0);
        RunFreeTicks(Side);
        if (C.HeardAt3000)
            Side.Heard(3000);
        EXPECT_EQ(Side.Status(C.Now), C.Status) << "at " << C.Now << " ms";
    }
    // Commands that come in end the wait.
    TLockstep Host(1, 2, 30, 0);
    TLockstep Joiner(2, 2, 30, 0);
    RunFreeTicks(Host);
    RunFreeTicks(Joiner);
    EXPECT_EQ(Host.Status(600), Net::TLinkStatus::Waiting);
    ASSERT_TRUE(Host.Receive(Joiner.Outgoing(600), 600));
    EXPECT_EQ(Host.Status(600), Net::TLinkStatus::Playing);
}

TEST(Lockstep, TheHostRaisesTheDelayOnStallsAndLowersItWhenCommandsPileUp)
{
    // Stalls: more than one tick in a hundred waited.
    TLockstep Host(1, 3, 30, 0);
    EXPECT_FALSE(Host.ProposedDelay(500));
    Host.Stalled();
    Host.Stalled();
    EXPECT_EQ(Host.ProposedDelay(1000), std::optional<std::uint16_t>(4));
    EXPECT_FALSE(Host.ProposedDelay(2000));   // nothing new in the next second

    // The joiner's commands two ticks early all second long, on a link quicker than the delay.
    TLockstep Fast(1, 6, 30, 0);
    TLockstep Joiner(2, 6, 30, 0);
    for (std::int64_t Now = 0; Now <= 1000; Now += 30) {
        Net::TCommands FromHost = Fast.Outgoing(Now);
        Joiner.Receive(FromHost, Now + 1);
        Fast.Receive(Joiner.Outgoing(Now + 1), Now + 2);
        while (Fast.CanRun() && Fast.NextTick() + 3 <= Joiner.NextTick() + 6)
            Fast.Ran(Cmd(0), Now);
        while (Joiner.CanRun())
            Joiner.Ran(Cmd(0), Now);
    }
    const auto Lower = Fast.ProposedDelay(1020);
    ASSERT_TRUE(Lower.has_value());
    EXPECT_EQ(*Lower, 5);
}

// A peer's echo times and stall counts are its word: they count only as far as this side can
// vouch for them, or a peer could push the round trip to 45 s and the delay up without end.
TEST(Lockstep, ThePeersEchoesAndStallsCountOnlyAsFarAsThisSideCanVouchForThem)
{
    struct TCase {
        const char* Name;
        std::uint32_t Echo;
        std::uint16_t Hold;
        std::int64_t At;
        std::int64_t RoundTripMs;
    };
    // The host sends at 100 ms, its clock then reading 101.
    const TCase Cases[] = {
        {"a true echo", 101, 10, 180, 70},
        {"an echo of a time not sent yet", 500, 0, 600, -1},
        {"an echo from longer ago than a live link allows", 101, 0, 100 + 45000, -1},
        {"a hold longer than the whole way", 101, 500, 180, -1},
    };
    for (const TCase& C : Cases) {
        TLockstep Host(1, 3, 30, 0);
        Host.Outgoing(100);
        Net::TCommands FromJoiner;
        FromJoiner.EchoTime = C.Echo;
        FromJoiner.EchoHold = C.Hold;
        ASSERT_TRUE(Host.Receive(FromJoiner, C.At)) << C.Name;
        EXPECT_EQ(Host.RoundTripMs(), C.RoundTripMs) << C.Name;
    }

    // 30000 waits claimed 10 ms into the match, when one tick at most could have fallen due.
    TLockstep Host(1, 3, 30, 0);
    Net::TCommands FromJoiner;
    FromJoiner.Stalls = 30000;
    ASSERT_TRUE(Host.Receive(FromJoiner, 10));
    EXPECT_FALSE(Host.ProposedDelay(1000));
}

TEST(HashCheck, AgreesOrNamesTheTickWhicheverSideComesFirst)
{
    Net::THashCheck Check;
    EXPECT_FALSE(Check.Local(100, 1));
    EXPECT_FALSE(Check.Peer(100, 1, 101));
    EXPECT_EQ(Check.LastAgreed(), 100u);
    EXPECT_FALSE(Check.Peer(200, 2, 150));      // ahead of us: kept
    EXPECT_EQ(Check.Local(200, 3), std::optional<std::uint32_t>(200));
    EXPECT_EQ(Check.LastAgreed(), 100u);
    // A tick the peer cannot have reached is dropped: it neither agrees nor disagrees later.
    EXPECT_FALSE(Check.Peer(300 + Net::TickWindow, 9, 300));
    EXPECT_FALSE(Check.Local(300 + Net::TickWindow, 8));
}

} // namespace
