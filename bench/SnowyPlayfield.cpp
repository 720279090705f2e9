/*
 * Builds a repeatable field of snow and rewinds it between timed steps. FillWithSnow walls the
 * screen, picks distinct cells and adds a flake in each; Take then copies the state, and Restore
 * writes it back over whatever a step changed.
 */
#include "SnowyPlayfield.h"

#include <algorithm>

#include "core/platform/Random.h"

void FillWithSnow(TSnowScreen& Screen, int FlakeCount, TLayout Layout)
{
    Screen.Reset();
    Screen.DrawLine({0, 0}, {0, TSnowScreen::GridHeight - 1}, TPixelType::ground);
    Screen.DrawLine({159, 0}, {159, TSnowScreen::GridHeight - 1}, TPixelType::ground);
    Screen.Elevation = 199;
    TRandom Random(20240611);
    // Candidate cells in groups; each group is shuffled and used up before the next.
    std::vector<std::vector<int>> Groups(Layout == TLayout::Falling ? 2 : 1);
    // A cell is packed as X * GridHeight + Y, so division and remainder give back its column and
    // row below.
    for (int X = 1; X <= 158; ++X)
        for (int Y = 0; Y < TSnowScreen::GridHeight; ++Y)
            Groups[Layout == TLayout::Falling ? static_cast<std::size_t>(Y % 2) : 0].push_back(
                X * TSnowScreen::GridHeight + Y);
    std::vector<int> Cells;
    for (auto& Group : Groups) {
        for (std::size_t I = Group.size(); I > 1; --I)
            std::swap(Group[I - 1], Group[static_cast<std::size_t>(Random(static_cast<std::int32_t>(I)))]);
        Cells.insert(Cells.end(), Group.begin(), Group.end());
    }
    // For 40,001 falling flakes this keeps all 33,022 even-row cells and 6,979 odd-row ones.
    // FlakeCount must not exceed the candidates: resize would pad with zeros, which unpack to {0,
    // 0} on the wall.
    Cells.resize(static_cast<std::size_t>(FlakeCount));
    // Without this second shuffle, even-row flakes would all precede odd-row ones in the list.
    for (std::size_t I = Cells.size(); I > 1; --I)
        std::swap(Cells[I - 1], Cells[static_cast<std::size_t>(Random(static_cast<std::int32_t>(I)))]);
    for (const int Cell : Cells)
        Screen.AddFlake({Cell / TSnowScreen::GridHeight, Cell % TSnowScreen::GridHeight},
                        static_cast<std::uint8_t>(1 + Random(255)));
}

TSnapshot Take(const TSnowScreen& Screen)
{
    return {Screen.Pixels.Cells,
            Screen.SettledColor,
            std::vector<TFlake>(Screen.Flakes.begin(), Screen.Flakes.begin() + Screen.FlakeCount),
            Screen.Elevation,
            Screen.CursorX,
            Screen.CursorY};
}

void Restore(TSnowScreen& Screen, const TSnapshot& Snapshot)
{
    std::copy(Snapshot.Cells.begin(), Snapshot.Cells.end(), Screen.Pixels.Cells.begin());
    Screen.SettledColor = Snapshot.Settled;
    // Entries beyond the snapshot's flakes keep old values; the restored count excludes them.
    std::copy(Snapshot.Flakes.begin(), Snapshot.Flakes.end(), Screen.Flakes.begin());
    Screen.FlakeCount = static_cast<std::int32_t>(Snapshot.Flakes.size());
    Screen.FallenCount = 0;
    Screen.Elevation = Snapshot.Elevation;
    Screen.CursorX = Snapshot.CursorX;
    Screen.CursorY = Snapshot.CursorY;
}
