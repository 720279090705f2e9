#pragma once
// The game's one pseudo-random generator. Everything random in the game goes through Random(n),
// so a test can install a source of its own and replay a match exactly.

#include <cstdint>

class TRandomSource {
public:
    virtual ~TRandomSource() = default;
    // A number in 0..n-1 for n >= 1.
    virtual std::int32_t Next(std::int32_t n) = 0;
};

// Seeds the built-in generator from the clock.
void Randomize();
// Seeds the built-in generator with a fixed value (benchmarks, reproducible runs).
void RandSeed(std::uint64_t Seed);
// Uniform in 0..n-1; 0 when n < 1.
std::int32_t Random(std::int32_t n);
// Installs a source that answers every Random call until it is removed (nullptr).
// The caller keeps ownership. Answers outside 0..n-1 are brought into that range.
void SetRandomSource(TRandomSource* Source);
// The source installed now, nullptr for the built-in generator.
TRandomSource* CurrentRandomSource();
