#include "core/platform/Random.h"

#include <algorithm>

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

// Until it is seeded the sequence is the same on every start, as with a fixed seed of 0.
TGenerator Generator = MakeGenerator(0);
TRandomSource* InstalledSource = nullptr;

std::int32_t FromSource(std::int32_t n)
{
    return std::clamp(InstalledSource->Next(n), std::int32_t{0}, n - 1);
}

namespace {

TGenerator AfterPeek = Generator;   // the generator after the words PeekBits looked at

} // namespace

std::uint64_t PeekBits(bool Draw)
{
    if (Draw)
        Generator = AfterPeek;
    AfterPeek = Generator;
    std::uint64_t Bits = 0;
    for (int I = 0; I < 64; ++I)
        Bits |= (AfterPeek.Next() >> 63) << I;
    return Bits;
}

void Skip(int Count)
{
    for (int I = 0; I < Count; ++I)
        Generator.Next();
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
