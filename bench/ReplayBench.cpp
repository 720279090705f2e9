#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "core/match/ColorConv.h"
#include "core/match/MatchLoop.h"
#include "core/replay/MatchRecording.h"
#include "core/replay/ReplayRun.h"

// A replay of a default match of 15,000 ticks, as --check-replay plays it: every tick and every
// stored hash; beside it reading the file and a seek that lands between two snapshots.

namespace {

// Presses every few ticks, the pen now and then: a match that lasts (seed 8 does).
TReplay RecordedMatch()
{
    auto Match = std::make_unique<TMatch>();
    Match->Random.SetSeed(8);
    const TRandomState Before = Match->Random.State();
    Match->NewGame();
    TMatchRecording Recording;
    Recording.Start(*Match, 30, Before);
    TMatchLoop Loop(*Match);
    Loop.Watch(Recording);
    std::mt19937_64 Generator(8);
    TTickCommands Held{};
    for (int T = 0; T < 15000 && Recording.Recording(); ++T) {
        for (int I = 1; I <= 2; ++I)
            if (Generator() % 6 == 0) {
                const std::uint64_t Draw = Generator();
                Held[I] = TPlayerCommand::FromBits(static_cast<std::uint8_t>(Draw & 0x0F));
                Held[I].Set(ActionDraw, Draw % 7 == 0);
                Held[I].Set(ActionErase, Draw % 5 == 0);
            }
        Loop.Run(TTickInput{.Commands = Held});
    }
    Recording.Leave(*Match);
    return Recording.Replay();
}

const TReplay& Replay()
{
    static const TReplay Recorded = RecordedMatch();
    return Recorded;
}

void BM_CheckReplay(benchmark::State& State)
{
    auto Match = std::make_unique<TMatch>();
    for (auto _ : State) {
        const TReplayReading Read = DecodeReplay(EncodeReplay(Replay()));
        TReplayRun Run(Read.Replay, *Match);
        while (!Run.AtEnd())
            Run.Step();
        benchmark::DoNotOptimize(Run.Mismatch());
    }
    State.counters["ticks"] = Replay().Ticks;
    State.counters["file_bytes"] = static_cast<double>(EncodeReplay(Replay()).size());
}
BENCHMARK(BM_CheckReplay)->Unit(benchmark::kMillisecond);

void BM_DecodeReplay(benchmark::State& State)
{
    const QByteArray File = EncodeReplay(Replay());
    for (auto _ : State)
        benchmark::DoNotOptimize(DecodeReplay(File));
}
BENCHMARK(BM_DecodeReplay)->Unit(benchmark::kMicrosecond);

// From the snapshot at 14,000 to 14,499: the longest a seek plays.
void BM_SeekWorstCase(benchmark::State& State)
{
    auto Match = std::make_unique<TMatch>();
    TReplayRun Run(Replay(), *Match);
    Run.Seek(Replay().Ticks);
    for (auto _ : State) {
        Run.Seek(13999);
        Run.Seek(14499);
    }
}
BENCHMARK(BM_SeekWorstCase)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
