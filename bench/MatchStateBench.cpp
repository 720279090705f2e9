#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "core/match/MatchState.h"
#include "core/match/MatchUnit.h"

// A match's save, its restore and one tick, in the states of a seeded match after Ticks ticks of
// nobody moving: what a rollback or a seek pays for each tick it keeps or goes back to.

namespace {

std::unique_ptr<TMatch> PlayedMatch(std::int64_t Ticks)
{
    auto Match = std::make_unique<TMatch>();
    Match->Random.SetSeed(3);
    Match->NewGame();
    for (std::int64_t T = 0; T < Ticks; ++T)
        if (Match->Tick(TTickCommands{}) != TMatchResult::Running)
            break;
    return Match;
}

void BM_SaveMatch(benchmark::State& State)
{
    const auto Match = PlayedMatch(State.range(0));
    // Into a kept copy, as a save at every tick is made.
    auto Saved = std::make_unique<TMatch>(*Match);
    for (auto _ : State) {
        *Saved = *Match;
        benchmark::DoNotOptimize(Saved->Hue);
    }
    State.counters["flakes"] = Match->Screens[1]->FlakeCount;
}

void BM_RestoreMatch(benchmark::State& State)
{
    const auto Match = PlayedMatch(State.range(0));
    const auto Saved = std::make_unique<TMatch>(*Match);
    for (auto _ : State) {
        *Match = *Saved;
        benchmark::DoNotOptimize(Match->Hue);
    }
}

void BM_MatchTick(benchmark::State& State)
{
    const auto Match = PlayedMatch(State.range(0));
    const auto Saved = std::make_unique<TMatch>(*Match);
    for (auto _ : State) {
        State.PauseTiming();
        *Match = *Saved;
        State.ResumeTiming();
        benchmark::DoNotOptimize(Match->Tick(TTickCommands{}));
    }
}

} // namespace

BENCHMARK(BM_SaveMatch)->ArgName("ticks")->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RestoreMatch)->ArgName("ticks")->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchTick)->ArgName("ticks")->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
