#include "core/Random.h"

#include <algorithm>
#include <chrono>

namespace RandomDetail {

namespace {

// splitmix64 spreads any seed, also 0, over a state that is never all zero.
void Seed(TGenerator& Generator, std::uint64_t Seed)
{
    for (std::uint64_t& Word : Generator.State)
        Word = SplitMix64(Seed);
}

TGenerator MakeGenerator(std::uint64_t Value)
{
    TGenerator Made{};
    Seed(Made, Value);
    return Made;
}

} // namespace

// Until Randomize runs the sequence is the same on every start, as with a fixed seed of 0.
TGenerator Generator = MakeGenerator(0);
TRandomSource* InstalledSource = nullptr;

std::int32_t FromSource(std::int32_t n)
{
    return std::clamp(InstalledSource->Next(n), std::int32_t{0}, n - 1);
}

std::uint64_t Rejecting(std::uint64_t Product, std::uint32_t Range)
{
    const std::uint32_t Threshold = (0u - Range) % Range;
    while (static_cast<std::uint32_t>(Product) < Threshold)
        Product = (Generator.Next() >> 32) * Range;
    return Product;
}

} // namespace RandomDetail

using namespace RandomDetail;

void Randomize()
{
    const auto Wall = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    const auto Steady = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    Seed(Generator, Wall ^ (Steady * 0x9E3779B97F4A7C15ull));
}

void RandSeed(std::uint64_t Value) { Seed(Generator, Value); }

TRandomState GetRandomState()
{
    TRandomState State;
    std::copy(std::begin(Generator.State), std::end(Generator.State), State.begin());
    return State;
}

void SetRandomState(const TRandomState& State)
{
    // xoshiro256** never leaves an all-zero state; such a state cannot have been saved.
    if (std::all_of(State.begin(), State.end(), [](std::uint64_t Word) { return Word == 0; }))
        return;
    std::copy(State.begin(), State.end(), std::begin(Generator.State));
}

void SetRandomSource(TRandomSource* Source) { InstalledSource = Source; }

TRandomSource* CurrentRandomSource() { return InstalledSource; }
