#pragma once
// Counters for the tick-rate probe (bench/tick-rate-probe.sh), which watches the real program
// and the bare window from outside. Environment:
//   FROSTVEL_TICK_LOG         a file; each SIGUSR1 rewrites it with "ticks frames wall cpu": the
//                             longest tick (ns) since the signal before, on the clock and in the
//                             thread's own processor time (without what other programs took)
//   FROSTVEL_FIRST_FRAME_LOG  a file; gets the wall-clock time (ns) when the first frame is painted
//   FROSTVEL_TICK_TIMES       a file; each SIGUSR2 rewrites it with the steady-clock time (ns) of
//                             every tick so far, one a line (the first million ticks)

namespace Probe {

void Install();
void CountTick();
// Times one tick's work: Start before it, Stop after it.
struct TTickTime {
    long long Wall = 0;
    long long Cpu = 0;
};
TTickTime StartTick();
void StopTick(const TTickTime& Start);
// Called when a paint has finished.
void CountFrame();

} // namespace Probe
