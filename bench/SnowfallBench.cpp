#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "BenchTable.h"
#include "core/match/SnowScreenUnit.h"
#include "SnowyPlayfield.h"

// One snowfall step against the number of live flakes, on the playfields of SnowyPlayfield.h.
// Only MoveFlakes is timed (manual time); the state is restored between steps.

namespace {

std::unique_ptr<TSnowScreen> MakeSnowyScreen(int FlakeCount, TLayout Layout)
{
    auto Screen = std::make_unique<TSnowScreen>();
    FillWithSnow(*Screen, FlakeCount, Layout);
    return Screen;
}

void SnowfallStep(benchmark::State& State, int Playfields, TLayout Layout)
{
    const auto FlakeCount = static_cast<int>(State.range(0));
    // The second argument, the window's scale, no longer reaches the playfield (the step is the
    // same at every scale); it stays so that the table keeps its columns.
    std::vector<std::unique_ptr<TSnowScreen>> Screens;
    std::vector<TSnapshot> Snapshots;
    for (int I = 0; I < Playfields; ++I) {
        Screens.push_back(MakeSnowyScreen(FlakeCount, Layout));
        Snapshots.push_back(Take(*Screens.back()));
    }
    TRandom Random(1);
    double Nanoseconds = 0;
    std::int64_t LiveAfter = 0;
    for (auto _ : State) {
        for (int I = 0; I < Playfields; ++I)
            Restore(*Screens[static_cast<std::size_t>(I)], Snapshots[static_cast<std::size_t>(I)]);
        const auto Start = std::chrono::steady_clock::now();
        for (auto& Screen : Screens)
            Screen->MoveFlakes(Random);
        const std::chrono::duration<double> Elapsed = std::chrono::steady_clock::now() - Start;
        State.SetIterationTime(Elapsed.count());
        Nanoseconds += Elapsed.count() * 1e9;
        LiveAfter = Screens.front()->FlakeCount;
        benchmark::DoNotOptimize(Screens.front()->ShownColor.data());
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

} // namespace

constexpr int FlakeCounts[] = {100, 1000, 10000, 40001};
constexpr int Scales[] = {2, 4, 9};
constexpr int BothScales[] = {1, 2, 4, 9};

// The picture has one pixel per cell at every scale; the scales show that the step's cost
// does not grow with the window.
BENCHMARK(BM_MoveFlakesFalling)
    ->ArgNames({"flakes", "scale"})
    ->ArgsProduct({{100, 1000, 10000, 40001}, {2, 4, 9}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveFlakesScattered)
    ->ArgNames({"flakes", "scale"})
    ->ArgsProduct({{100, 1000, 10000, 40001}, {2, 4, 9}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveFlakesBothPlayfields)
    ->ArgNames({"flakes", "scale"})
    ->ArgsProduct({{40001}, {1, 2, 4, 9}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    TTableReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    std::vector<std::string> Lines{"Snowfall step (MoveFlakes), ns per flake: falling / scattered layout"};
    std::string Head = "flakes ";
    for (const int Scale : Scales)
        Head += Format("  %-17s", Format("scale %d", Scale).c_str());
    Lines.push_back(Head);
    for (const int Flakes : FlakeCounts) {
        std::string Line = Format("%-7d", Flakes);
        for (const int Scale : Scales) {
            const std::string Args = Format("/flakes:%d/scale:%d", Flakes, Scale);
            Line += Format("  %s / %s  ", Figure(Reporter.Counter("BM_MoveFlakesFalling" + Args, "ns_per_flake"), "%.1f", 6).c_str(),
                           Figure(Reporter.Counter("BM_MoveFlakesScattered" + Args, "ns_per_flake"), "%.1f", 6).c_str());
        }
        Lines.push_back(Line);
    }
    std::string Both = "Both playfields, 40,001 falling flakes each, us per step:";
    for (const int Scale : BothScales)
        Both += Format(" %s (scale %d)",
                       Figure(Reporter.Nanoseconds(Format("BM_MoveFlakesBothPlayfields/flakes:40001/scale:%d", Scale)), "%.0f", 1, 1e-3).c_str(),
                       Scale);
    Lines.push_back(Both);
    PrintTable(Lines);
    return 0;
}
