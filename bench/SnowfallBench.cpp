#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "SnowScreenUnit.h"
#include "platform/Random.h"

// One snowfall step against the number of live flakes, on a walled playfield whose view has
// sunk to the bottom of the world (Elevation 199), so that every world row is in play and even
// 40,001 flakes fit. Two layouts, flakes in list order scattered over the world as in a match:
//   falling:   distinct random cells of the even rows first, so that every flake has space
//              below it (up to 33,022 flakes; the rest go to random odd-row cells);
//   scattered: distinct random cells of all rows, so that dense lists also slide and settle.
// Between steps the state the step reads (grid, settled colours, flake list, counters) is
// restored from a snapshot outside the timed region; only MoveFlakes is timed (manual time).
// The picture is not restored: what it shows does not change what the step does.

namespace {

struct TSnapshot {
    std::vector<TPixelType> Cells;
    TSnowScreen::TSettledGrid Settled;
    std::vector<TFlake> Flakes;
};

enum class TLayout { Falling, Scattered };

std::unique_ptr<TSnowScreen> MakeSnowyScreen(int FlakeCount, std::uint8_t Scale, TLayout Layout)
{
    auto Screen = std::make_unique<TSnowScreen>();
    Screen->SetScale(Scale);
    Screen->Reset();
    Screen->DrawLine({0, 0}, {0, TSnowScreen::GridHeight - 1}, TPixelType::ground);
    Screen->DrawLine({159, 0}, {159, TSnowScreen::GridHeight - 1}, TPixelType::ground);
    Screen->Elevation = 199;
    RandSeed(20240611);
    // Candidate cells in groups; each group is shuffled and used up before the next.
    std::vector<std::vector<int>> Groups(Layout == TLayout::Falling ? 2 : 1);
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
    // The list order is shuffled too: a match's list is in no spatial order.
    Cells.resize(static_cast<std::size_t>(FlakeCount));
    for (std::size_t I = Cells.size(); I > 1; --I)
        std::swap(Cells[I - 1], Cells[static_cast<std::size_t>(Random(static_cast<std::int32_t>(I)))]);
    for (const int Cell : Cells) {
        Screen->AddFlake({Cell / TSnowScreen::GridHeight, Cell % TSnowScreen::GridHeight},
                         static_cast<std::uint8_t>(1 + Random(255)));
    }
    return Screen;
}

TSnapshot Take(const TSnowScreen& Screen)
{
    return {Screen.Pixels.Cells, Screen.SettledColor,
            std::vector<TFlake>(Screen.Flakes.begin(), Screen.Flakes.begin() + Screen.FlakeCount)};
}

void Restore(TSnowScreen& Screen, const TSnapshot& Snapshot)
{
    std::copy(Snapshot.Cells.begin(), Snapshot.Cells.end(), Screen.Pixels.Cells.begin());
    Screen.SettledColor = Snapshot.Settled;
    std::copy(Snapshot.Flakes.begin(), Snapshot.Flakes.end(), Screen.Flakes.begin());
    Screen.FlakeCount = static_cast<std::int32_t>(Snapshot.Flakes.size());
    Screen.FallenCount = 0;
}

void SnowfallStep(benchmark::State& State, int Playfields, TLayout Layout)
{
    const auto FlakeCount = static_cast<int>(State.range(0));
    const auto Scale = static_cast<std::uint8_t>(State.range(1));
    std::vector<std::unique_ptr<TSnowScreen>> Screens;
    std::vector<TSnapshot> Snapshots;
    for (int I = 0; I < Playfields; ++I) {
        Screens.push_back(MakeSnowyScreen(FlakeCount, Scale, Layout));
        Snapshots.push_back(Take(*Screens.back()));
    }
    double Nanoseconds = 0;
    std::int64_t LiveAfter = 0;
    for (auto _ : State) {
        for (int I = 0; I < Playfields; ++I)
            Restore(*Screens[static_cast<std::size_t>(I)], Snapshots[static_cast<std::size_t>(I)]);
        const auto Start = std::chrono::steady_clock::now();
        for (auto& Screen : Screens)
            Screen->MoveFlakes();
        const std::chrono::duration<double> Elapsed = std::chrono::steady_clock::now() - Start;
        State.SetIterationTime(Elapsed.count());
        Nanoseconds += Elapsed.count() * 1e9;
        LiveAfter = Screens.front()->FlakeCount;
        benchmark::DoNotOptimize(Screens.front()->Bitmap.Bits());
    }
    const double Steps = static_cast<double>(State.iterations()) * Playfields;
    State.counters["ns_per_flake"] = Nanoseconds / (Steps * FlakeCount);
    // Flakes still falling after the step (the others settled, froze or were held by full rows).
    State.counters["live_after"] = static_cast<double>(LiveAfter) / FlakeCount;
}

void BM_MoveFlakesFalling(benchmark::State& State) { SnowfallStep(State, 1, TLayout::Falling); }
void BM_MoveFlakesScattered(benchmark::State& State) { SnowfallStep(State, 1, TLayout::Scattered); }
// Both playfields of a tick, each with the full list.
void BM_MoveFlakesBothPlayfields(benchmark::State& State) { SnowfallStep(State, 2, TLayout::Falling); }

// The floor under a step: only the two block fills of each falling flake (its cell and the
// cell two rows down), with the flakes of the falling layout in their list order.
void BM_BlockFillsOnly(benchmark::State& State)
{
    const auto FlakeCount = static_cast<int>(State.range(0));
    const auto Size = static_cast<int>(State.range(1));
    auto Screen = MakeSnowyScreen(FlakeCount, static_cast<std::uint8_t>(Size), TLayout::Falling);
    std::uint32_t* const Bits = Screen->Bitmap.Bits();
    const int Width = Screen->Bitmap.Width();
    const int LastRow = TSnowScreen::GridHeight - 1;
    const auto Fill = [&](int X, int Y, std::uint32_t Stored) {
        std::uint32_t* Row = Bits + (static_cast<std::ptrdiff_t>(Y) * Width + X) * Size;
        for (int I = 0; I < Size; ++I, Row += Width)
            std::fill_n(Row, Size, Stored);
    };
    double Nanoseconds = 0;
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        for (std::int32_t I = Screen->FlakeCount - 1; I >= 0; --I) {
            const TFlake& Flake = Screen->Flakes[static_cast<std::size_t>(I)];
            Fill(Flake.X, Flake.Y, 0xFF000000u);
            Fill(Flake.X, std::min(Flake.Y + 2, LastRow), 0xFFFFFFFFu);
        }
        benchmark::ClobberMemory();
        const std::chrono::duration<double> Elapsed = std::chrono::steady_clock::now() - Start;
        State.SetIterationTime(Elapsed.count());
        Nanoseconds += Elapsed.count() * 1e9;
    }
    State.counters["ns_per_flake"] = Nanoseconds / (static_cast<double>(State.iterations()) * FlakeCount);
}

} // namespace

BENCHMARK(BM_BlockFillsOnly)
    ->ArgNames({"flakes", "scale"})
    ->ArgsProduct({{100, 40001}, {2, 9}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveFlakesFalling)
    ->ArgNames({"flakes", "scale"})
    ->ArgsProduct({{100, 1000, 10000, 40001}, {2, 9}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveFlakesScattered)
    ->ArgNames({"flakes", "scale"})
    ->ArgsProduct({{100, 1000, 10000, 40001}, {2, 9}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveFlakesBothPlayfields)
    ->ArgNames({"flakes", "scale"})
    ->Args({40001, 2})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
