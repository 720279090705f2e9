#include "Random.h"

#include <algorithm>
#include <chrono>

namespace {

// xoshiro256**: fast, with a period and quality far beyond what the game asks of it.
struct TGenerator {
    std::uint64_t State[4];

    static std::uint64_t Rotl(std::uint64_t Value, int Count)
    {
        return (Value << Count) | (Value >> (64 - Count));
    }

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

    // splitmix64 spreads any seed, also 0, over a state that is never all zero.
    void Seed(std::uint64_t Seed)
    {
        for (std::uint64_t& Word : State) {
            Seed += 0x9E3779B97F4A7C15ull;
            std::uint64_t Z = Seed;
            Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
            Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
            Word = Z ^ (Z >> 31);
        }
    }
};

TGenerator MakeGenerator(std::uint64_t Seed)
{
    TGenerator Generator{};
    Generator.Seed(Seed);
    return Generator;
}

// Until Randomize runs the sequence is the same on every start, as with a fixed seed of 0.
TGenerator Generator = MakeGenerator(0);
TRandomSource* InstalledSource = nullptr;

} // namespace

void Randomize()
{
    const auto Wall = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    const auto Steady = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    Generator.Seed(Wall ^ (Steady * 0x9E3779B97F4A7C15ull));
}

void RandSeed(std::uint64_t Seed) { Generator.Seed(Seed); }

std::int32_t Random(std::int32_t n)
{
    if (n < 1)
        return 0;
    if (InstalledSource != nullptr)
        return std::clamp(InstalledSource->Next(n), std::int32_t{0}, n - 1);
    // Lemire's multiply-and-shift with rejection of the few low products that would favour
    // some results: exactly uniform, and a division only on the rare rejection path.
    const auto Range = static_cast<std::uint32_t>(n);
    std::uint64_t Product = (Generator.Next() >> 32) * Range;
    auto Low = static_cast<std::uint32_t>(Product);
    if (Low < Range) {
        const std::uint32_t Threshold = (0u - Range) % Range;
        while (Low < Threshold) {
            Product = (Generator.Next() >> 32) * Range;
            Low = static_cast<std::uint32_t>(Product);
        }
    }
    return static_cast<std::int32_t>(Product >> 32);
}

void SetRandomSource(TRandomSource* Source) { InstalledSource = Source; }

TRandomSource* CurrentRandomSource() { return InstalledSource; }
