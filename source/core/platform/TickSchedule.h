#pragma once
// When the game clock's ticks run: a pure rule over due times, so that it can be checked as a
// table without a clock.
//
// The clock wakes at a tick's due time. Every tick that has fallen due by then runs at once,
// each whole and in order, so that N ticks take N intervals; after a stall only a few are made
// up and the rest are dropped. Once caught up, the ticks are spaced by the interval again: the
// next one never follows the last within MinimumGap, so a late wake never leaves two ticks
// paired closely while the ones after it lag behind.

#include <algorithm>
#include <cstdint>

struct TTickPlan {
    int Ticks = 0;               // ticks to run now, back to back
    std::int64_t NextDue = 0;    // when the clock wakes next
};

// The most ticks run in one wake: those of 50 ms of play, and at least five. A frame of a large
// window, or a busy machine, can hold the event loop for several milliseconds.
constexpr int MaxCatchUp(std::int64_t IntervalMs)
{
    return IntervalMs >= 10 ? 5 : static_cast<int>(50 / std::max<std::int64_t>(IntervalMs, 1));
}

// The least time between the last tick of a wake and the next one: 2 ms at intervals of 4 ms
// and more. Faster speeds keep their phase whatever a late wake leaves: ticks under 2 ms apart
// are their pace, and a tick given up to space them would be a tick of the rate lost.
constexpr std::int64_t MinimumGap(std::int64_t Step)
{
    return Step >= 4'000'000 ? 2'000'000 : 0;
}

// Due is when the next tick falls due, Now the time of the wake, Step the interval (> 0), all
// in nanoseconds on one clock; Most is MaxCatchUp of the interval.
constexpr TTickPlan PlanTicks(std::int64_t Due, std::int64_t Now, std::int64_t Step, int Most)
{
    if (Now < Due)
        return {0, Due};   // woke early: nothing is due yet
    const std::int64_t Late = (Now - Due) / Step + 1;
    if (Late > Most)
        return {Most, Now + Step};   // a stall: the backlog beyond the last few is dropped
    const std::int64_t Next = Due + Late * Step;
    return {static_cast<int>(Late), Next - Now < MinimumGap(Step) ? Now + Step : Next};
}
