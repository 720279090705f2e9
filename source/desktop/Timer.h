#pragma once
// A timer whose tick runs on the GUI thread. The interval is kept as the game stores it
// (unsigned 32-bit milliseconds); the underlying timer always gets a value it accepts.
//
// The timer keeps time: when its event comes late (a long frame, a busy machine, a wait the
// system rounded up), the ticks that have fallen due run at once, each whole and in order, so
// that N ticks take N intervals. After a stall only a few are made up; the rest are dropped.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <functional>

class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* Parent = nullptr);

    // The most ticks run in one timer event: those of 50 ms of play, and at least five. A frame
    // of a large window, or a busy machine, can hold the event loop for several milliseconds.
    static int MaxCatchUp(std::uint32_t Milliseconds)
    {
        return Milliseconds >= 10 ? 5 : static_cast<int>(50 / std::max(Milliseconds, 1u));
    }

    std::uint32_t Interval() const { return FInterval; }
    void SetInterval(std::uint32_t Milliseconds);
    bool Enabled() const { return FTimer.isActive(); }
    void SetEnabled(bool Enabled);

    std::function<void()> OnTimer;

private:
    void Restart();
    void Fire();
    std::uint32_t FInterval = 1000;
    QTimer FTimer;
    QElapsedTimer FClock;           // since the timer was started
    qint64 FDue = 0;                // when the next tick falls due, on FClock (ns)
    std::uint64_t FGeneration = 0;  // counts starts, stops and interval changes
};
