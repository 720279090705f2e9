/*
 * Holds the seeding, state copying and less common draw paths of TRandom; the usual draw stays
 * inline in the header and calls here only for a source or a possible rejection.
 */
#include "core/platform/Random.h"

#include <algorithm>

void TRandom::SetSeed(std::uint64_t Seed)
{
    // splitmix64 spreads any seed, also 0, over a state that is never all zero.
    for (std::uint64_t& Word : FGenerator.State)
        Word = SplitMix64(Seed);
}

TRandomState TRandom::State() const
{
    TRandomState State;
    std::copy(std::begin(FGenerator.State), std::end(FGenerator.State), State.begin());
    return State;
}

void TRandom::SetState(const TRandomState& State)
{
    if (std::all_of(State.begin(), State.end(), [](std::uint64_t Word) { return Word == 0; }))
        return;
    std::copy(State.begin(), State.end(), std::begin(FGenerator.State));
}

std::uint64_t TRandom::PeekBits(bool Draw)
{
    // Valid only after an earlier peek: FAfterPeek starts all zero, a state that would yield
    // nothing but zeros.
    if (Draw)
        FGenerator = FAfterPeek;
    FAfterPeek = FGenerator;
    std::uint64_t Bits = 0;
    for (int I = 0; I < 64; ++I)
        Bits |= (FAfterPeek.Next() >> 63) << I;
    return Bits;
}

void TRandom::Skip(int Count)
{
    for (int I = 0; I < Count; ++I)
        FGenerator.Next();
}

std::int32_t TRandom::FromSource(std::int32_t n) { return std::clamp(FSource->Next(n), std::int32_t{0}, n - 1); }

std::uint64_t TRandom::Rejecting(std::uint64_t Product, std::uint32_t Range)
{
    // This is 2^32 mod Range. For Range 3 it is 1, so only a low half of 0 is drawn again.
    const std::uint32_t Threshold = (0u - Range) % Range;
    while (static_cast<std::uint32_t>(Product) < Threshold)
        Product = (FGenerator.Next() >> 32) * Range;
    return Product;
}
