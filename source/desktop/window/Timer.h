#pragma once
// A timer whose tick runs on the GUI thread. The interval is kept as the game stores it
// (unsigned 32-bit milliseconds); the clock always works with a value it accepts.
//
// The timer keeps time by the rule of TickSchedule.h: one precise single-shot timer armed for
// each due time, the late ticks made up at once when the event comes late, and nothing armed
// while the timer is off.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "core/platform/TickSchedule.h"

class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* Parent = nullptr);

    static int MaxCatchUp(std::uint32_t Milliseconds) { return ::MaxCatchUp(Milliseconds); }

    std::uint32_t Interval() const { return FInterval; }
    void SetInterval(std::uint32_t Milliseconds);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Enabled);
    // Ticks run since the timer was made.
    std::uint64_t Ticks() const { return FTicks; }

    std::function<void()> OnTimer;
    // The clock the timer reads, in nanoseconds; the system's steady clock unless a test sets one.
    std::function<std::int64_t()> Clock;

signals:
    // After each tick's OnTimer.
    void Ticked();

private:
    std::int64_t Step() const;
    void Restart();
    void Arm(std::int64_t Now);
    void Fire();
    std::uint32_t FInterval = 1000;
    bool FEnabled = false;
    QTimer FTimer;                  // single shot, armed for FDue
    std::int64_t FDue = 0;          // when the next tick falls due, on Clock
    std::uint64_t FGeneration = 0;  // counts starts, stops and interval changes
    std::uint64_t FTicks = 0;
};
