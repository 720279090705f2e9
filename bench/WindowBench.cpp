// The main window's work per tick and per frame, on Qt's offscreen platform:
// - a whole game tick (both playfields: keys, draw/erase, a new flake, a snowfall step, the
//   elevation rule, the loss test, the cursors) against the number of falling flakes and the scale;
// - composing and showing one frame of the window picture at scales 2 to 9 (at most one per
//   screen refresh), against a memcpy of the same bytes.
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "GameWindows.h"
#include "SnowyPlayfield.h"
#include "platform/Timer.h"
#include "snowUnit.h"

namespace {

void SetScale(int Scale)
{
    Form1->SetClientSize(320 * Scale, 218 * Scale);
    QApplication::processEvents();
}

void BM_WholeTick(benchmark::State& State)
{
    const auto FlakeCount = static_cast<int>(State.range(0));
    SetScale(static_cast<int>(State.range(1)));
    Form1->Timer1->SetEnabled(false);
    Form1->ElevationRate = 32767;
    std::vector<TSnapshot> Snapshots;
    for (int P = 1; P <= 2; ++P) {
        FillWithSnow(*Form1->Screens[P], FlakeCount, TLayout::Falling);
        Snapshots.push_back(Take(*Form1->Screens[P]));
    }
    for (auto _ : State) {
        for (int P = 1; P <= 2; ++P)
            Restore(*Form1->Screens[P], Snapshots[static_cast<std::size_t>(P - 1)]);
        const auto Start = std::chrono::steady_clock::now();
        Form1->Timer1Timer();
        const auto Stop = std::chrono::steady_clock::now();
        State.SetIterationTime(std::chrono::duration<double>(Stop - Start).count());
    }
    State.counters["ns_per_flake"] = benchmark::Counter(
        2.0 * FlakeCount * static_cast<double>(State.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    QApplication::processEvents();
}
BENCHMARK(BM_WholeTick)
    ->ArgsProduct({{100, 1000, 10000, 40001}, {2, 9}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_ComposeFrame(benchmark::State& State)
{
    const int Scale = static_cast<int>(State.range(0));
    SetScale(Scale);
    for (auto _ : State)
        Form1->View->repaint();
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * 320 * Scale * 218 * Scale * 4);
}
BENCHMARK(BM_ComposeFrame)->DenseRange(2, 9)->Unit(benchmark::kMicrosecond);

// The bound for a frame: copying the picture's bytes twice (the views into the composed
// picture, the composed picture to the window).
void BM_MemcpyOfAFrame(benchmark::State& State)
{
    const auto Scale = static_cast<std::size_t>(State.range(0));
    const std::size_t Bytes = 320 * Scale * 218 * Scale * 4;
    std::vector<char> From(Bytes, 1), Middle(Bytes), To(Bytes);
    for (auto _ : State) {
        std::memcpy(Middle.data(), From.data(), Bytes);
        std::memcpy(To.data(), Middle.data(), Bytes);
        benchmark::DoNotOptimize(To.data());
    }
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * Bytes));
}
BENCHMARK(BM_MemcpyOfAFrame)->DenseRange(2, 9)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir Config;
    qputenv("XDG_CONFIG_HOME", Config.path().toUtf8());
    QApplication App(argc, argv);
    TGameWindows Windows;
    Form1->show();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
