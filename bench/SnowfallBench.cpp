#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "SnowScreenUnit.h"
#include "SnowyPlayfield.h"

// One snowfall step against the number of live flakes, on the playfields of SnowyPlayfield.h.
// Only MoveFlakes is timed (manual time); the state is restored between steps.

namespace {

std::unique_ptr<TSnowScreen> MakeSnowyScreen(int FlakeCount, std::uint8_t Scale, TLayout Layout)
{
    auto Screen = std::make_unique<TSnowScreen>();
    Screen->SetScale(Scale);
    FillWithSnow(*Screen, FlakeCount, Layout);
    return Screen;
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
