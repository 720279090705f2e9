#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "core/computer/ComputerPlayer.h"
#include "core/match/MatchUnit.h"
#include "core/platform/KeyState.h"
#include "core/platform/Random.h"
#include "ScriptedPlayers.h"

// One decision of the computer player, in the states of whole seeded matches in which it plays
// both sides. Only the decisions are timed (manual time); the ticks between them are not.
// The arguments are the number of random surfaces, the default 7 and the most, 255, and the
// level (0 Easy, 1 Normal, 2 Hard). The second benchmark times Hard as player 1 and as player 2
// against an opponent that sits at its funnel drawing a lid: Hard's look-ahead then runs as often
// as it ever does.

namespace {

// The spread over the decisions, in microseconds: the median, the 99th percentile and the slowest.
void CountSpread(benchmark::State& State, std::vector<double>& Times)
{
    std::sort(Times.begin(), Times.end());
    const auto At = [&Times](double Share) {
        return Times[static_cast<std::size_t>(Share * static_cast<double>(Times.size() - 1))] * 1e6;
    };
    State.counters["median_us"] = At(0.5);
    State.counters["p99_us"] = At(0.99);
    State.counters["max_us"] = At(1.0);
}

void BM_ComputerDecide(benchmark::State& State)
{
    TMatch Match;
    Match.NumSurfaces = static_cast<std::uint8_t>(State.range(0));
    std::uint64_t Seed = 1;
    Match.Random.SetSeed(Seed);
    Match.NewGame();
    const TComputerLevel Level = ComputerLevelFromValue(State.range(1));
    TComputerPlayer Left(1, Seed, Level);
    TComputerPlayer Right(2, Seed, Level);
    std::int64_t Ticks = 0;
    std::vector<double> Times;
    Times.reserve(static_cast<std::size_t>(State.max_iterations));
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        TTickCommands Commands{};
        Commands[1] = Left.Decide(Match);
        Commands[2] = Right.Decide(Match);
        const std::chrono::duration<double> Elapsed = std::chrono::steady_clock::now() - Start;
        // Half of the pair: one player's decision.
        State.SetIterationTime(Elapsed.count() / 2);
        Times.push_back(Elapsed.count() / 2);

        ++Ticks;
        if (Match.Tick(Commands) != TMatchResult::Running) {
            Match.Random.SetSeed(++Seed);
            Match.NewGame();
            Left.NewMatch();
            Right.NewMatch();
        }
    }
    State.counters["matches"] = static_cast<double>(Seed);
    State.counters["ticks"] = static_cast<double>(Ticks);
    CountSpread(State, Times);
}

void BM_HardAgainstACamper(benchmark::State& State)
{
    const int Seat = static_cast<int>(State.range(0));
    TTrick Camp;
    Camp.Kind = TTrick::TKind::Camp;
    Camp.Widen = 1;
    TMatch Match;
    std::uint64_t Seed = 1;
    Match.Random.SetSeed(Seed);
    Match.NewGame();
    TComputerPlayer Computer(Seat, Seed, TComputerLevel::Hard);
    auto Camper = MakeTrickPlayer(Camp, 3 - Seat);
    std::vector<double> Times;
    Times.reserve(static_cast<std::size_t>(State.max_iterations));
    for (auto _ : State) {
        TTickCommands Commands{};
        Commands[static_cast<std::size_t>(3 - Seat)] = Camper->Decide(Match);
        const auto Start = std::chrono::steady_clock::now();
        Commands[static_cast<std::size_t>(Seat)] = Computer.Decide(Match);
        const std::chrono::duration<double> Elapsed = std::chrono::steady_clock::now() - Start;
        State.SetIterationTime(Elapsed.count());
        Times.push_back(Elapsed.count());
        if (Match.Tick(Commands) != TMatchResult::Running) {
            Match.Random.SetSeed(++Seed);
            Match.NewGame();
            Computer.NewMatch();
            Camper = MakeTrickPlayer(Camp, 3 - Seat);
        }
    }
    State.counters["matches"] = static_cast<double>(Seed);
    CountSpread(State, Times);
}

} // namespace

BENCHMARK(BM_ComputerDecide)
    ->ArgsProduct({{7, 255}, {0, 1, 2}})
    ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(30000);

BENCHMARK(BM_HardAgainstACamper)
    ->Arg(1)->Arg(2)
    ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20000);

BENCHMARK_MAIN();
