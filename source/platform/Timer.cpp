#include "Timer.h"

#include <algorithm>
#include <limits>

TTimer::TTimer(QObject* Parent) : QObject(Parent)
{
    FTimer.setTimerType(Qt::PreciseTimer);
    FTimer.setInterval(static_cast<int>(FInterval));
    connect(&FTimer, &QTimer::timeout, this, [this] {
        if (OnTimer)
            OnTimer();
    });
}

void TTimer::SetInterval(std::uint32_t Milliseconds)
{
    FInterval = Milliseconds;
    // The stored value may be anything a settings file held; QTimer only takes 1..INT_MAX
    // (0 would turn it into a busy loop), so it never sees a value outside that.
    const auto Max = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
    FTimer.setInterval(static_cast<int>(std::clamp<std::uint32_t>(Milliseconds, 1, Max)));
}

void TTimer::SetEnabled(bool Enabled)
{
    if (Enabled == FTimer.isActive())
        return;
    if (Enabled)
        FTimer.start();
    else
        FTimer.stop();
}
