#pragma once
// A match's whole state as a value: both playfields (cells, settled colours, flakes, shown colours,
// counts, cursors, pens), MoveSkip, the hue, the options and the game's random state. Saved and
// restored it plays on exactly as the original would, so a replay can seek and two machines can
// check that they still agree. The computers' state is their owner's (TComputerSides::SaveState).

#include <array>
#include <cstdint>
#include <vector>

#include "core/match/MatchUnit.h"
#include "core/platform/Random.h"

struct TScreenState {
    std::vector<TFlake> Flakes;              // the first FlakeCount flakes, in list order
    std::vector<TPixelType> Cells;           // TPixelGrid::Cells
    std::vector<std::uint8_t> Settled;       // TSettledGrid::Cells
    std::vector<std::uint8_t> Shown;         // TSnowScreen::ShownColor
    std::int32_t FallenCount = 0;
    bool Drawing = false;
    bool Erasing = false;
    std::int8_t DX = 0;
    std::int8_t DY = 0;
    std::uint8_t Elevation = 0;
    std::int32_t CursorX = 0;
    std::int32_t CursorY = 0;
    TColor SpaceColor = 0;
    TColor SnowColor = 0;
    TColor IceColor = 0;
    TColor SurfaceColor = 0;
};

struct TMatchState {
    std::array<TScreenState, 3> Screens;     // [1] left, [2] right
    std::array<bool, 3> MoveSkip{};
    std::int16_t ElevationRate = 80;
    std::uint8_t NumSurfaces = 7;
    bool Sabotage = true;
    bool MultiColor = false;
    float Hue = 128.0f;
    TRandomState RandomState{};
};

TMatchState SaveMatch(const TMatch& Match);
// The same into a state that is kept, reusing its memory: for a save at every tick.
void SaveMatch(const TMatch& Match, TMatchState& Into);
// Puts Match back to State. A state that does not fit the playfields (not made by SaveMatch)
// leaves the parts that do not fit as they were.
void RestoreMatch(TMatch& Match, const TMatchState& State);

// XXH3 of everything that decides how the match goes on: the fields above except the shown colours
// (they decide only the picture), taken value by value in a fixed byte order, so the
// same state hashes the same on every machine and build.
std::uint64_t StateHash(const TMatch& Match);
