#include "desktop/window/Timer.h"

#include <algorithm>
#include <chrono>
#include <limits>

TTimer::TTimer(QObject* Parent) : QObject(Parent)
{
    Clock = [] {
        return static_cast<std::int64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    };
    // A child, so that a look at the timers of the game's objects finds it.
    FTimer.setParent(this);
    FTimer.setTimerType(Qt::PreciseTimer);
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, [this] { Fire(); });
}

std::int64_t TTimer::Step() const
{
    // The stored value may be anything a settings file held; 0 would be a busy loop, and the
    // event loop takes no wait beyond INT_MAX milliseconds.
    const auto Max = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
    return static_cast<std::int64_t>(std::clamp<std::uint32_t>(FInterval, 1, Max)) * 1'000'000;
}

void TTimer::SetInterval(std::uint32_t Milliseconds)
{
    // Setting the interval it has leaves a running timer's pace alone.
    if (Milliseconds == FInterval)
        return;
    FInterval = Milliseconds;
    ++FGeneration;
    if (FEnabled)
        Restart();
}

void TTimer::SetEnabled(bool Enabled)
{
    if (Enabled == FEnabled)
        return;
    FEnabled = Enabled;
    ++FGeneration;
    if (Enabled)
        Restart();
    else
        FTimer.stop();
}

void TTimer::Restart()
{
    const std::int64_t Now = Clock();
    FDue = Now + Step();
    Arm(Now);
}

void TTimer::Arm(std::int64_t Now)
{
    // Whole milliseconds, rounded up: the event never comes before the tick is due.
    const std::int64_t Wait = std::max<std::int64_t>(FDue - Now, 0);
    FTimer.start(static_cast<int>(std::min<std::int64_t>((Wait + 999'999) / 1'000'000,
                                                         std::numeric_limits<int>::max())));
}

void TTimer::Fire()
{
    if (!FEnabled)
        return;
    const std::int64_t Now = Clock();
    const std::int64_t Interval = Step();
    const TTickPlan Plan = PlanTicks(FDue, Now, Interval, ::MaxCatchUp(Interval / 1'000'000));
    FDue = Plan.NextDue;
    const std::uint64_t Generation = FGeneration;
    // A tick may end the match (the timer stops) or change the interval: then the ticks still
    // due belong to a timer that no longer runs so, and the timer has been armed anew or not at all.
    for (int I = 0; I < Plan.Ticks && Generation == FGeneration; ++I) {
        ++FTicks;
        if (OnTimer)
            OnTimer();
        emit Ticked();
    }
    if (Generation == FGeneration)
        Arm(Clock());
}
