#pragma once
// Helpers shared by the tests: a scripted random source, a guard that installs a source for a
// scope, and playfield pictures drawn and read back as rows of characters.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/match/SnowScreenUnit.h"
#include "core/platform/Random.h"

// Answers Random calls from a list, in order, and records every n it was asked with.
// Running out of answers, or an answer outside 0..n-1, fails the current test (and answers 0).
class TScriptedRandom : public TRandomSource {
public:
    TScriptedRandom(std::initializer_list<std::int32_t> List) : Answers(List) {}
    explicit TScriptedRandom(std::vector<std::int32_t> List) : Answers(std::move(List)) {}

    std::int32_t Next(std::int32_t n) override;

    // Appends answers for the calls still to come.
    void Add(std::initializer_list<std::int32_t> More) { Answers.insert(Answers.end(), More); }
    std::size_t Used() const { return Asked.size(); }
    std::size_t Left() const { return Answers.size() - std::min(Answers.size(), Asked.size()); }

    std::vector<std::int32_t> Answers;
    std::vector<std::int32_t> Asked;   // the n of every call, in order
};

// The same long sequence of numbers for the same seed on every run, for tests that need many
// draws but must not depend on the clock. Records the n of every call, like the scripted source.
class TSeededRandom : public TRandomSource {
public:
    explicit TSeededRandom(std::uint64_t Seed) : State(Seed) {}
    std::int32_t Next(std::int32_t n) override;
    std::vector<std::int32_t> Asked;

private:
    std::uint64_t State;
};

// Hands a generator a source for the guard's lifetime and gives it back its previous one
// afterwards.
class TRandomGuard {
public:
    TRandomGuard(TRandom& Random, TRandomSource& Source) : FRandom(Random), FPrevious(Random.Source())
    {
        Random.UseSource(&Source);
    }
    ~TRandomGuard() { FRandom.UseSource(FPrevious); }
    TRandomGuard(const TRandomGuard&) = delete;
    TRandomGuard& operator=(const TRandomGuard&) = delete;

private:
    TRandom& FRandom;
    TRandomSource* FPrevious;
};

// Playfield pictures, one character a cell:
//   '#' ground   '=' surface   '.' space   '~' ice
//   '*' a falling flake (colour 255)   'o' settled snow (colour 255)
// Reading back also shows '?' for a snow cell that is neither a flake nor settled, and '@' for
// one that is both. '*' cells become flakes in reading order, row by row, left to right, so the
// step visits the last of them first.
namespace Picture {

// A playfield after Reset, on the heap (it is large), its picture black like a new match's.
std::unique_ptr<TSnowScreen> MakeScreen();

// Draws Rows with their top-left cell at world cell (Left, Top). Cells outside the picture stay
// as they are.
void Draw(TSnowScreen& Screen, int Left, int Top, const std::vector<std::string>& Rows);

// The cells of the Width x Height block at (Left, Top).
std::vector<std::string> Read(const TSnowScreen& Screen, int Left, int Top, int Width, int Height);

// The block of the size of Rows at (Left, Top); lets a test compare with an expected picture.
std::vector<std::string> ReadLike(const TSnowScreen& Screen, int Left, int Top,
                                  const std::vector<std::string>& Rows);

// Cells in the block whose pixel in the picture differs from the colour of their kind (and for
// snow, of its flake or settled colour), as "(x,y)" texts; empty when the picture agrees.
std::vector<std::string> MispaintedCells(const TSnowScreen& Screen, int Left, int Top, int Width, int Height);

// The whole rows as one text with line breaks, for readable failure messages.
std::string Join(const std::vector<std::string>& Rows);

} // namespace Picture
