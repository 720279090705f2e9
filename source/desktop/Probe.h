#pragma once
// Counters that only a probe build has (CMake option FROSTVEL_PROBE), so that the tick-rate
// probe (bench/tick-rate-probe.sh) can see the ticks and frames of the real program from outside
// without changing what it does. Environment of a probe build:
//   FROSTVEL_TICK_LOG         a file; each SIGUSR1 rewrites it with "ticks frames"
//   FROSTVEL_FIRST_FRAME_LOG  a file; gets the wall-clock time (ns) when the first frame is painted

namespace Probe {

void Install();
void CountTick();
// Called when a paint has finished.
void CountFrame();

} // namespace Probe
