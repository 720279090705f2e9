// The game timer keeps time by its schedule (TickScheduleTest has the rule as a table): late
// ticks are made up at once, a few at a time, and a tick that stops the timer is its last. The
// timer reads a clock of the test's own, which jumps where a stall would be; nothing sleeps.
#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <vector>

#include "desktop/window/Timer.h"

namespace {

// The steady clock plus the stalls the test made up.
struct TJumpingClock {
    std::int64_t Jumped = 0;
    std::int64_t operator()() const
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count() +
               Jumped;
    }
};

bool TimerArmed(const TTimer& Timer)
{
    for (const QTimer* Inner : Timer.findChildren<QTimer*>())
        if (Inner->isActive())
            return true;
    return false;
}

} // namespace

TEST(GameTimer, ATickThatStopsTheTimerIsTheLastEvenWithTicksDue)
{
    TTimer Timer;
    TJumpingClock Clock;
    Timer.Clock = [&] { return Clock(); };
    int Ticks = 0;
    Timer.OnTimer = [&] {
        ++Ticks;
        if (Ticks == 1)
            Clock.Jumped += 30'000'000;   // thirty ticks fall due meanwhile
        if (Ticks == 3)
            Timer.SetEnabled(false);
    };
    Timer.SetInterval(1);
    Timer.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Timer.Enabled(); }, 5000));
    EXPECT_FALSE(TimerArmed(Timer)) << "a stopped timer arms nothing";
    QCoreApplication::processEvents();
    EXPECT_EQ(Ticks, 3);
    EXPECT_EQ(Timer.Ticks(), 3u);
}

TEST(GameTimer, AStallIsMadeUpByAFewTicksInOneGoAndTheRestIsDropped)
{
    constexpr int Interval = 20;
    TTimer Timer;
    TJumpingClock Clock;
    Timer.Clock = [&] { return Clock(); };
    std::vector<std::int64_t> At;   // the test clock's time at each tick
    int Ticked = 0;
    QObject::connect(&Timer, &TTimer::Ticked, [&] { ++Ticked; });
    Timer.OnTimer = [&] {
        At.push_back(Clock());
        if (At.size() == 1)
            Clock.Jumped += 300'000'000;   // fifteen intervals
        if (At.size() == 8)
            Timer.SetEnabled(false);
    };
    Timer.SetInterval(Interval);
    Timer.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Timer.Enabled(); }, 5000));
    const int Made = TTimer::MaxCatchUp(Interval);
    ASSERT_EQ(At.size(), 8u);
    EXPECT_EQ(Ticked, 8);
    // The five made up run in one go (the clock did not move between them), then the pace of
    // the interval is back.
    EXPECT_LT(At[static_cast<std::size_t>(Made)] - At[1], 2'000'000);
    const std::int64_t Next = At[static_cast<std::size_t>(Made) + 1] - At[static_cast<std::size_t>(Made)];
    EXPECT_GE(Next, Interval * 1'000'000LL);
}

TEST(GameTimer, SettingTheIntervalItHasKeepsThePace)
{
    TTimer Timer;
    TJumpingClock Clock;
    Timer.Clock = [&] { return Clock(); };
    Timer.SetInterval(30);
    Timer.SetEnabled(true);
    // Ten intervals pass in a moment: had the interval restarted the timer, nothing would be due.
    Clock.Jumped += 300'000'000;
    Timer.SetInterval(30);
    int Ticks = 0;
    Timer.OnTimer = [&] { ++Ticks; };
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ticks > 0; }, 5000));
    EXPECT_EQ(Ticks, TTimer::MaxCatchUp(30));
    Timer.SetEnabled(false);
}
