#pragma once
// The game's pseudo-random generator, a value: each match holds its own, so saving the match
// saves its numbers, and two matches never share a sequence. A test hands a generator a source
// of its own to script a match exactly.

#include <array>
#include <cstdint>

class TRandomSource {
public:
    virtual ~TRandomSource() = default;
    // A number in 0..n-1 for n >= 1.
    virtual std::int32_t Next(std::int32_t n) = 0;
};

namespace RandomDetail {

// xoshiro256**: fast, with a period and quality far beyond what the game asks of it.
struct TGenerator {
    std::uint64_t State[4];

    static std::uint64_t Rotl(std::uint64_t Value, int Count) { return (Value << Count) | (Value >> (64 - Count)); }

    std::uint64_t Next()
    {
        const std::uint64_t Result = Rotl(State[1] * 5, 7) * 9;
        const std::uint64_t T = State[1] << 17;
        State[2] ^= State[0];
        State[3] ^= State[1];
        State[1] ^= State[2];
        State[0] ^= State[3];
        State[2] ^= T;
        State[3] = Rotl(State[3], 45);
        return Result;
    }
};

} // namespace RandomDetail

// splitmix64: the next number of a small generator whose whole state is State. It spreads any
// seed, also 0, well; the game's generator is seeded with it, and so are the computer's choices.
constexpr std::uint64_t SplitMix64(std::uint64_t& State)
{
    State += 0x9E3779B97F4A7C15ull;
    std::uint64_t Z = State;
    Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
    Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
    return Z ^ (Z >> 31);
}

// The built-in generator's whole state: set again, it replays the same numbers. (A source handed
// to the generator is not part of it.)
using TRandomState = std::array<std::uint64_t, 4>;

class TRandom {
public:
    // Unseeded, the sequence is the same on every start, as with a fixed seed of 0. Nothing here
    // reads the clock (the window seeds its match from it: desktop/window/Randomize.h), so a match
    // is the same for the same seed on every machine.
    explicit TRandom(std::uint64_t Seed = 0) { SetSeed(Seed); }

    void SetSeed(std::uint64_t Seed);
    TRandomState State() const;
    // An all-zero state, which xoshiro256** never reaches and so was never saved, is let go.
    void SetState(const TRandomState& State);

    // A source that answers every draw instead of the built-in generator (nullptr: the built-in
    // one again); the caller keeps ownership. Answers outside 0..n-1 are brought into that range.
    void UseSource(TRandomSource* Source) { FSource = Source; }
    TRandomSource* Source() const { return FSource; }

    // Uniform in 0..n-1; 0 when n < 1.
    std::int32_t operator()(std::int32_t n)
    {
        if (n < 1)
            return 0;
        if (FSource != nullptr)
            return FromSource(n);
        // Lemire's multiply-and-shift with rejection of the few low products that would favour
        // some results: exactly uniform, and a division only on the rare rejection path.
        const auto Range = static_cast<std::uint32_t>(n);
        std::uint64_t Product = (FGenerator.Next() >> 32) * Range;
        if (static_cast<std::uint32_t>(Product) < Range)
            Product = Rejecting(Product, Range);
        return static_cast<std::int32_t>(Product >> 32);
    }

    friend bool operator==(const TRandom& A, const TRandom& B) { return A.State() == B.State() && A.FSource == B.FSource; }

private:
    friend class TRandomBits;
    std::int32_t FromSource(std::int32_t n);
    std::uint64_t Rejecting(std::uint64_t Product, std::uint32_t Range);
    // For TRandomBits, out of line so that its loop keeps its own fields in registers: the top
    // bits of the generator's next 64 words, the first in bit 0, without drawing them; with
    // Draw, the 64 words of the previous call are drawn first.
    std::uint64_t PeekBits(bool Draw);
    // Draws Count words.
    void Skip(int Count);

    RandomDetail::TGenerator FGenerator{};
    TRandomSource* FSource = nullptr;
    RandomDetail::TGenerator FAfterPeek{};   // PeekBits' own: the generator after the words it looked at
};

// Random(2) of one generator for a loop that asks for it very often, while the generator has no
// source: the top bits of its next 64 words are made in one go and taken one at a time, and a
// draw can be skipped without a branch. It gives exactly the numbers that Random(2) would, in the
// same order: for n = 2 the multiply-and-shift is the top bit of the word and is never rejected.
// Commit leaves the generator as if each number taken had been drawn by Random(2); nothing else
// may draw from it in between.
class TRandomBits {
public:
    explicit TRandomBits(TRandom& Random) : FRandom(Random), FBits(Random.PeekBits(false)) {}

    // Random(2) when Draw is true; otherwise 0, and nothing is drawn.
    std::uint32_t Next(bool Draw)
    {
        const auto Bit = static_cast<std::uint32_t>(FBits >> FUsed) & static_cast<std::uint32_t>(Draw);
        FUsed += static_cast<int>(Draw);
        if (FUsed == 64) {
            FBits = FRandom.PeekBits(true);
            FUsed = 0;
        }
        return Bit;
    }

    void Commit() const { FRandom.Skip(FUsed); }

private:
    TRandom& FRandom;
    std::uint64_t FBits;
    int FUsed = 0;
};
