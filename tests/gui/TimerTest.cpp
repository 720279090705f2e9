// The game timer keeps time: late ticks are made up, a few at a time, and a tick that stops
// the timer is its last. Each check holds however loaded the machine is: load only makes more
// ticks fall due, never fewer, and a bound is only placed where lateness cannot break it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <vector>

#include "desktop/Timer.h"

TEST(GameTimer, ATickThatStopsTheTimerIsTheLastEvenWithTicksDue)
{
    TTimer Timer;
    int Ticks = 0;
    Timer.OnTimer = [&] {
        ++Ticks;
        if (Ticks == 1)
            QThread::msleep(30);   // thirty ticks fall due meanwhile
        if (Ticks == 3)
            Timer.SetEnabled(false);
    };
    Timer.SetInterval(1);
    Timer.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Timer.Enabled(); }, 5000));
    QTest::qWait(20);
    EXPECT_EQ(Ticks, 3);
}

TEST(GameTimer, AStallIsMadeUpByAFewTicksAndTheRestIsDropped)
{
    constexpr int Interval = 20;
    TTimer Timer;
    QElapsedTimer Clock;
    int Ticks = 0;
    int InFirstBatch = -1;   // ticks run right after the stall, before the event loop turned
    qint64 StallEnd = 0;
    std::vector<qint64> After;   // when each tick after the stall ran
    Timer.OnTimer = [&] {
        ++Ticks;
        if (Ticks == 1) {
            QThread::msleep(300);   // fifteen intervals
            StallEnd = Clock.elapsed();
            return;
        }
        After.push_back(Clock.elapsed());
        if (Ticks == 2)
            QTimer::singleShot(0, [&] { InFirstBatch = Ticks - 1; });
    };
    Clock.start();
    Timer.SetInterval(Interval);
    Timer.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return StallEnd > 0 && Clock.elapsed() > StallEnd + 200; }, 5000));
    Timer.SetEnabled(false);
    EXPECT_EQ(InFirstBatch, TTimer::MaxCatchUp(Interval));
    // Had the backlog been kept, ten more would follow at once.
    int Within = 0;
    for (const qint64 At : After)
        Within += At <= StallEnd + 200 ? 1 : 0;
    EXPECT_LE(Within, TTimer::MaxCatchUp(Interval) + 200 / Interval + 1);
}
