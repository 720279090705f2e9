/*
 * Seeds the generator from the wall clock XORed with a multiple of the steady clock, in unsigned
 * arithmetic where overflow wraps.
 */
#include "desktop/window/Randomize.h"

#include <chrono>
#include <cstdint>

#include "core/platform/Random.h"

void Randomize(TRandom& Random)
{
    const auto Wall = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    const auto Steady = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    Random.SetSeed(Wall ^ (Steady * 0x9E3779B97F4A7C15ull));
}
