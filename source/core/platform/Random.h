#pragma once
// The game's one pseudo-random generator. Everything random in the game goes through Random(n),
// so a test can install a source of its own and replay a match exactly.

#include <array>
#include <cstdint>

class TRandomSource {
public:
    virtual ~TRandomSource() = default;
    // A number in 0..n-1 for n >= 1.
    virtual std::int32_t Next(std::int32_t n) = 0;
};

// The built-in generator, inline: the snowfall asks for a number for nearly every flake it
// moves. Only Random and TRandomBits below use it.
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

extern TGenerator Generator;
extern TRandomSource* InstalledSource;
std::int32_t FromSource(std::int32_t n);
// The top bits of the generator's next 64 words, the first in bit 0, without drawing them; with
// Draw, the 64 words of the previous call are drawn first.
std::uint64_t PeekBits(bool Draw);
// Draws Count words.
void Skip(int Count);
std::uint64_t Rejecting(std::uint64_t Product, std::uint32_t Range);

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

// The built-in generator's whole state: saved with a match and restored, it replays the same
// numbers. (A source installed by SetRandomSource is not part of it.)
using TRandomState = std::array<std::uint64_t, 4>;
TRandomState GetRandomState();
void SetRandomState(const TRandomState& State);

// Seeds the built-in generator. The game seeds it once from the clock (desktop/window/Randomize.h);
// nothing here reads the clock, so a match is the same for the same seed on every machine.
void RandSeed(std::uint64_t Seed);

// Uniform in 0..n-1; 0 when n < 1.
inline std::int32_t Random(std::int32_t n)
{
    if (n < 1)
        return 0;
    if (RandomDetail::InstalledSource != nullptr)
        return RandomDetail::FromSource(n);
    // Lemire's multiply-and-shift with rejection of the few low products that would favour
    // some results: exactly uniform, and a division only on the rare rejection path.
    const auto Range = static_cast<std::uint32_t>(n);
    std::uint64_t Product = (RandomDetail::Generator.Next() >> 32) * Range;
    if (static_cast<std::uint32_t>(Product) < Range)
        Product = RandomDetail::Rejecting(Product, Range);
    return static_cast<std::int32_t>(Product >> 32);
}

// Random(2) for a loop that asks for it very often, while no source is installed: the top bits
// of the generator's next 64 words are made in one go and taken one at a time, and a draw can be
// skipped without a branch. It gives exactly the numbers that Random(2) would, in the same
// order: for n = 2 the multiply-and-shift is the top bit of the word and is never rejected.
// Commit leaves the generator as if each number taken had been drawn by Random(2); nothing else
// may ask for a number in between.
class TRandomBits {
public:
    TRandomBits() : Bits(RandomDetail::PeekBits(false)) {}

    // Random(2) when Draw is true; otherwise 0, and nothing is drawn.
    std::uint32_t Next(bool Draw)
    {
        const auto Bit = static_cast<std::uint32_t>(Bits >> Used) & static_cast<std::uint32_t>(Draw);
        Used += static_cast<int>(Draw);
        if (Used == 64) {
            Bits = RandomDetail::PeekBits(true);
            Used = 0;
        }
        return Bit;
    }

    void Commit() const { RandomDetail::Skip(Used); }

private:
    std::uint64_t Bits;
    int Used = 0;
};

// Installs a source that answers every Random call until it is removed (nullptr).
// The caller keeps ownership. Answers outside 0..n-1 are brought into that range.
void SetRandomSource(TRandomSource* Source);
// The source installed now, nullptr for the built-in generator.
TRandomSource* CurrentRandomSource();
