#pragma once
// A playfield full of snow for the benchmarks, and a snapshot of what a snowfall step changes,
// so that every timed step starts from the same state.
//
// The playfield is walled, without a ledge, and its view has sunk to the bottom of the world
// (Elevation 199), so that every world row is in play and even 40,001 flakes fit. The list is
// in no spatial order, as in a match. Two layouts:
//   falling:   distinct random cells of the even rows first, so that every flake has space
//              below it (up to 33,022 flakes; the rest go to random odd-row cells);
//   scattered: distinct random cells of all rows, so that dense lists also slide and settle.

#include <vector>

#include "core/match/SnowScreenUnit.h"

enum class TLayout { Falling, Scattered };

// Fills Screen with FlakeCount flakes, the same ones on every call.
void FillWithSnow(TSnowScreen& Screen, int FlakeCount, TLayout Layout);

// The grid, the settled colours, the flake list, the counters, the elevation and the cursor.
// The picture is left out: what it shows does not change what a step does.
struct TSnapshot {
    std::vector<TPixelType> Cells;
    TSnowScreen::TSettledGrid Settled;
    std::vector<TFlake> Flakes;
    std::uint8_t Elevation;
    std::int32_t CursorX;
    std::int32_t CursorY;
};

TSnapshot Take(const TSnowScreen& Screen);
void Restore(TSnowScreen& Screen, const TSnapshot& Snapshot);
