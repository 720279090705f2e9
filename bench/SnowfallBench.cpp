#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "SnowScreenUnit.h"
#include "platform/Random.h"

// One snowfall step against the number of live flakes. The flakes stand on distinct random
// cells of a walled playfield whose view has sunk to the bottom of the world (Elevation 199),
// so that every world row is in play and even 40,001 flakes fit. Between steps the state that
// the step reads (grid, settled colours, flake list, counters) is restored from a snapshot
// outside the timed region; only MoveFlakes itself is timed (manual time).

namespace {

struct TSnapshot {
    std::vector<TPixelType> Cells;
    TSnowScreen::TSettledGrid Settled;
    std::vector<TFlake> Flakes;
};

std::unique_ptr<TSnowScreen> MakeSnowyScreen(int FlakeCount, std::uint8_t Scale)
{
    auto Screen = std::make_unique<TSnowScreen>();
    Screen->SetScale(Scale);
    Screen->Reset();
    Screen->DrawLine({0, 0}, {0, TSnowScreen::GridHeight - 1}, TPixelType::ground);
    Screen->DrawLine({159, 0}, {159, TSnowScreen::GridHeight - 1}, TPixelType::ground);
    Screen->Elevation = 199;
    RandSeed(20240611);
    std::vector<int> Free;
    for (int X = 1; X <= 158; ++X)
        for (int Y = 0; Y < TSnowScreen::GridHeight; ++Y)
            Free.push_back(X * TSnowScreen::GridHeight + Y);
    for (int I = 0; I < FlakeCount; ++I) {
        const auto Pick = static_cast<std::size_t>(I + Random(static_cast<std::int32_t>(Free.size()) - I));
        std::swap(Free[static_cast<std::size_t>(I)], Free[Pick]);
        const int Cell = Free[static_cast<std::size_t>(I)];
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

void SnowfallStep(benchmark::State& State, int Playfields)
{
    const auto FlakeCount = static_cast<int>(State.range(0));
    const auto Scale = static_cast<std::uint8_t>(State.range(1));
    std::vector<std::unique_ptr<TSnowScreen>> Screens;
    std::vector<TSnapshot> Snapshots;
    for (int I = 0; I < Playfields; ++I) {
        Screens.push_back(MakeSnowyScreen(FlakeCount, Scale));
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

void BM_MoveFlakes(benchmark::State& State) { SnowfallStep(State, 1); }
void BM_MoveFlakesBothPlayfields(benchmark::State& State) { SnowfallStep(State, 2); }

} // namespace

BENCHMARK(BM_MoveFlakes)
    ->ArgNames({"flakes", "scale"})
    ->ArgsProduct({{100, 1000, 10000, 40001}, {2, 9}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveFlakesBothPlayfields)
    ->ArgNames({"flakes", "scale"})
    ->Args({40001, 2})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
