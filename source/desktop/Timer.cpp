#include "desktop/Timer.h"

#include <algorithm>
#include <limits>

TTimer::TTimer(QObject* Parent) : QObject(Parent)
{
    FTimer.setTimerType(Qt::PreciseTimer);
    FTimer.setInterval(static_cast<int>(FInterval));
    connect(&FTimer, &QTimer::timeout, this, [this] { Fire(); });
}

void TTimer::SetInterval(std::uint32_t Milliseconds)
{
    FInterval = Milliseconds;
    // The stored value may be anything a settings file held; QTimer only takes 1..INT_MAX
    // (0 would turn it into a busy loop), so it never sees a value outside that.
    const auto Max = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
    FTimer.setInterval(static_cast<int>(std::clamp<std::uint32_t>(Milliseconds, 1, Max)));
    ++FGeneration;
    if (FTimer.isActive())
        Restart();
}

void TTimer::SetEnabled(bool Enabled)
{
    if (Enabled == FTimer.isActive())
        return;
    ++FGeneration;
    if (Enabled)
        Restart();
    else
        FTimer.stop();
}

void TTimer::Restart()
{
    // The clock starts first, so that a tick the timer reports is never early on it.
    FClock.start();
    FDue = static_cast<qint64>(FTimer.interval()) * 1'000'000;
    FTimer.start();
}

void TTimer::Fire()
{
    const qint64 Step = static_cast<qint64>(FTimer.interval()) * 1'000'000;
    // A tick counts as due from half an interval before its time: the event and the clock
    // need not agree to the microsecond, and the ticks still keep the clock's average.
    const qint64 Latest = FClock.nsecsElapsed() + Step / 2;
    // After a stall only the last few ticks are made up.
    const int Most = MaxCatchUp(static_cast<std::uint32_t>(FTimer.interval()));
    if (FDue <= Latest && (Latest - FDue) / Step >= Most)
        FDue = Latest - (Most - 1) * Step;
    const std::uint64_t Generation = FGeneration;
    // A tick may end the match (the timer stops) or change the interval: then the ticks still
    // due belong to a timer that no longer runs so.
    while (FDue <= Latest && Generation == FGeneration) {
        FDue += Step;
        if (OnTimer)
            OnTimer();
    }
}
