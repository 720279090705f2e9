// The main window's work per tick and per frame, on Qt's offscreen platform:
// - a whole game tick (Timer1Timer: both playfields' keys, draw/erase, a new flake, a snowfall
//   step, the elevation rule, the loss test, the cursors, and the frame request) against the
//   number of falling flakes and the scale;
// - composing and painting a frame of the window at 640x436, 1920x1080 and 3840x2160 (the
//   update a tick asks for: the picture, no margins), beside a bare drawImage of an RGB32
//   picture of the same size and a memcpy of its bytes; a frame of whole-width rows with the
//   margins painted again and with them kept;
// - allocations, counted by a replaced global operator new: none may happen in a tick, a
//   snowfall step or a composed frame.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "BenchTable.h"
#include "desktop/window/GameWindows.h"
#include "SnowyPlayfield.h"
#include "core/platform/KeyState.h"
#include "desktop/window/Timer.h"
#include "desktop/window/snowUnit.h"

namespace {

std::atomic<std::uint64_t> Allocations{0};

} // namespace

void* operator new(std::size_t Size)
{
    Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* Block = std::malloc(Size == 0 ? 1 : Size))
        return Block;
    throw std::bad_alloc();
}
void operator delete(void* Block) noexcept { std::free(Block); }
void operator delete(void* Block, std::size_t) noexcept { std::free(Block); }

namespace {

struct TSize {
    int Width;
    int Height;
};
constexpr TSize Clients[] = {{640, 436}, {1920, 1080}, {3840, 2160}};
constexpr int FlakeCounts[] = {100, 1000, 10000, 40001};
constexpr int Scales[] = {2, 4, 9};

void SetClient(int Width, int Height)
{
    Form1->SetClientSize(Width, Height);
    QApplication::processEvents();
}

// Both playfields full of falling snow, the views sunk so that every world row is in play.
std::vector<TSnapshot> FillBoth(int FlakeCount)
{
    Form1->Timer1->SetEnabled(false);
    Form1->Match.ElevationRate = 32767;
    std::vector<TSnapshot> Snapshots;
    for (int P = 1; P <= 2; ++P) {
        FillWithSnow(*Form1->Screens[P], FlakeCount, TLayout::Falling);
        Snapshots.push_back(Take(*Form1->Screens[P]));
    }
    return Snapshots;
}

void RestoreBoth(const std::vector<TSnapshot>& Snapshots)
{
    for (int P = 1; P <= 2; ++P)
        Restore(*Form1->Screens[P], Snapshots[static_cast<std::size_t>(P - 1)]);
}

void BM_WholeTick(benchmark::State& State)
{
    const auto FlakeCount = static_cast<int>(State.range(0));
    const auto Scale = static_cast<int>(State.range(1));
    SetClient(320 * Scale, 218 * Scale);
    const std::vector<TSnapshot> Snapshots = FillBoth(FlakeCount);
    for (auto _ : State) {
        RestoreBoth(Snapshots);
        const auto Start = std::chrono::steady_clock::now();
        Form1->Timer1Timer();
        const auto Stop = std::chrono::steady_clock::now();
        State.SetIterationTime(std::chrono::duration<double>(Stop - Start).count());
    }
    State.counters["ns_per_flake"] = benchmark::Counter(2.0 * FlakeCount * static_cast<double>(State.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    QApplication::processEvents();
}
BENCHMARK(BM_WholeTick)
    ->ArgNames({"flakes", "scale"})
    ->ArgsProduct({{100, 1000, 10000, 40001}, {2, 4, 9}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The window's client area as the painter sees it.
QImage ClientImage(int Width, int Height)
{
    QImage Image(Width, Height, QImage::Format_RGB32);
    Image.fill(Qt::gray);
    return Image;
}

void BM_Frame(benchmark::State& State)
{
    const auto Width = static_cast<int>(State.range(0));
    const auto Height = static_cast<int>(State.range(1));
    SetClient(Width, Height);
    FillBoth(1000);
    QImage Client = ClientImage(Width, Height);
    QPainter Painter(&Client);
    const QRect Dirty = Form1->PictureRect();
    // A whole picture: the first frame after a resize, or one where every row changed.
    for (auto _ : State) {
        Form1->ComposeFrame();
        Form1->DrawScreen(Painter, Dirty);
    }
    State.counters["picture_width"] = Form1->PictureWidth();
    State.counters["picture_height"] = Form1->PictureHeight();
}
BENCHMARK(BM_Frame)->Args({640, 436})->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);

// A frame of rows across the whole client area, as the view asks for them: with the margins
// painted again (as after a new size) and with them kept (every other frame).
void BM_FrameAcrossTheWidth(benchmark::State& State)
{
    const auto Width = static_cast<int>(State.range(0));
    const auto Height = static_cast<int>(State.range(1));
    const bool Margins = State.range(2) != 0;
    SetClient(Width, Height);
    FillBoth(1000);
    QImage Client = ClientImage(Width, Height);
    QPainter Painter(&Client);
    const QRect Dirty(0, 0, Form1->ClientWidth(), Form1->ClientHeight());
    for (auto _ : State) {
        Form1->ComposeFrame();
        Form1->DrawScreen(Painter, Dirty, Margins);
    }
}
BENCHMARK(BM_FrameAcrossTheWidth)
    ->ArgNames({"w", "h", "margins"})
    ->ArgsProduct({{1920}, {1080}, {0, 1}})
    ->ArgsProduct({{3840}, {2160}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// A whole repaint of the window through Qt (paint event, margins, offscreen flush) at the
// client size of the picture at a scale: comparable with older builds' figures.
void BM_ViewRepaint(benchmark::State& State)
{
    const auto Scale = static_cast<int>(State.range(0));
    SetClient(320 * Scale, 218 * Scale);
    FillBoth(1000);
    for (auto _ : State)
        Form1->View->repaint();
}
BENCHMARK(BM_ViewRepaint)->Arg(2)->Arg(4)->Arg(9)->Unit(benchmark::kMicrosecond);

// The picture the window shows at this client size.
QSize PictureFor(int Width, int Height)
{
    const int Scale = TForm1::ScaleForClient(Width, Height);
    return {320 * Scale, 218 * Scale};
}

void BM_BareDrawImage(benchmark::State& State)
{
    const auto Width = static_cast<int>(State.range(0));
    const auto Height = static_cast<int>(State.range(1));
    const QSize Size = PictureFor(Width, Height);
    QImage Picture(Size, QImage::Format_RGB32);
    Picture.fill(Qt::black);
    QImage Client = ClientImage(Width, Height);
    QPainter Painter(&Client);
    const QPoint At((Width - Size.width()) / 2, (Height - Size.height()) / 2);
    for (auto _ : State)
        Painter.drawImage(At, Picture);
}
BENCHMARK(BM_BareDrawImage)->Args({640, 436})->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);

void BM_MemcpyOfThePicture(benchmark::State& State)
{
    const QSize Size = PictureFor(static_cast<int>(State.range(0)), static_cast<int>(State.range(1)));
    const auto Bytes = static_cast<std::size_t>(Size.width()) * static_cast<std::size_t>(Size.height()) * 4;
    std::vector<char> From(Bytes, 1);
    std::vector<char> To(Bytes);
    for (auto _ : State) {
        std::memcpy(To.data(), From.data(), Bytes);
        benchmark::DoNotOptimize(To.data());
    }
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * static_cast<std::int64_t>(Bytes));
}
BENCHMARK(BM_MemcpyOfThePicture)->Args({640, 436})->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);

// Allocations per call of each piece of work, 10,000 falling flakes on each playfield.
void CountAllocations(benchmark::State& State, const std::function<void()>& Work, bool MustBeNone)
{
    SetClient(3840, 2160);
    const std::vector<TSnapshot> Snapshots = FillBoth(10000);
    std::uint64_t Counted = 0;
    for (auto _ : State) {
        State.PauseTiming();
        RestoreBoth(Snapshots);
        State.ResumeTiming();
        const std::uint64_t Before = Allocations.load();
        Work();
        Counted += Allocations.load() - Before;
    }
    const double PerCall = static_cast<double>(Counted) / static_cast<double>(State.iterations());
    State.counters["allocations"] = PerCall;
    if (MustBeNone && Counted != 0)
        State.SkipWithError("allocates");
    QApplication::processEvents();
}

void BM_AllocationsInATick(benchmark::State& State)
{
    const TTickCommands Idle{};
    CountAllocations(State, [&Idle] { (void)Form1->Match.Tick(Idle); }, true);
}
BENCHMARK(BM_AllocationsInATick);

void BM_AllocationsInASnowfallStep(benchmark::State& State)
{
    CountAllocations(State, [] { Form1->Screens[1]->MoveFlakes(Form1->Match.Random); }, true);
}
BENCHMARK(BM_AllocationsInASnowfallStep);

void BM_AllocationsInAFrame(benchmark::State& State)
{
    QImage Client = ClientImage(3840, 2160);
    QPainter Painter(&Client);
    CountAllocations(State, [&Painter] { Form1->DrawScreen(Painter, Form1->PictureRect()); }, true);
}
BENCHMARK(BM_AllocationsInAFrame);

// Qt's side, for the record: the update a tick asks for, and a whole repaint of the window.
void BM_AllocationsInTimer1TimerAndItsPaint(benchmark::State& State)
{
    CountAllocations(State, [] {
        Form1->Timer1Timer();
        QApplication::processEvents();
    }, false);
}
BENCHMARK(BM_AllocationsInTimer1TimerAndItsPaint)->Iterations(200);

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
    TTableReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();

    std::vector<std::string> Lines{"Whole tick (Timer1Timer, both playfields), ns per flake"};
    std::string Head = "flakes ";
    for (const int Scale : Scales)
        Head += Format("  scale %d", Scale);
    Lines.push_back(Head);
    for (const int Flakes : FlakeCounts) {
        std::string Line = Format("%-7d", Flakes);
        for (const int Scale : Scales)
            Line += Format("  %s", Figure(Reporter.Counter(Format("BM_WholeTick/flakes:%d/scale:%d", Flakes, Scale), "ns_per_flake"),
                                          "%.1f", 7, 1e9).c_str());
        Lines.push_back(Line);
    }
    Lines.push_back("");
    Lines.push_back("A frame (compose and paint the picture) beside a bare drawImage of the picture and a memcpy of it");
    Lines.push_back("client      picture     frame us  drawImage us  memcpy us  frame/drawImage  frame/memcpy");
    for (const TSize& Client : Clients) {
        const std::string Args = Format("%d/%d", Client.Width, Client.Height);
        const double Frame = Reporter.Nanoseconds("BM_Frame/" + Args);
        const double Bare = Reporter.Nanoseconds("BM_BareDrawImage/" + Args);
        const double Copy = Reporter.Nanoseconds("BM_MemcpyOfThePicture/" + Args);
        const QSize Picture = PictureFor(Client.Width, Client.Height);
        const auto Ratio = [](double A, double B) { return A < 0 || B <= 0 ? -1 : A / B; };
        Lines.push_back(Format("%-11s %-11s", Format("%dx%d", Client.Width, Client.Height).c_str(),
                               Format("%dx%d", Picture.width(), Picture.height()).c_str()) +
                        Figure(Frame, "%.0f", 9, 1e-3) + Figure(Bare, "%.0f", 14, 1e-3) + Figure(Copy, "%.0f", 11, 1e-3) +
                        Figure(Ratio(Frame, Bare), "%.2f", 17) + Figure(Ratio(Frame, Copy), "%.2f", 14));
    }
    Lines.push_back(Format("A frame across the width, us: 1920x1080 %s with the margins, %s without; 3840x2160 %s, %s",
                           Figure(Reporter.Nanoseconds("BM_FrameAcrossTheWidth/w:1920/h:1080/margins:1"), "%.0f", 1, 1e-3).c_str(),
                           Figure(Reporter.Nanoseconds("BM_FrameAcrossTheWidth/w:1920/h:1080/margins:0"), "%.0f", 1, 1e-3).c_str(),
                           Figure(Reporter.Nanoseconds("BM_FrameAcrossTheWidth/w:3840/h:2160/margins:1"), "%.0f", 1, 1e-3).c_str(),
                           Figure(Reporter.Nanoseconds("BM_FrameAcrossTheWidth/w:3840/h:2160/margins:0"), "%.0f", 1, 1e-3).c_str()));
    Lines.push_back(Format("A whole repaint through Qt at the picture's size, us: %s (640x436)  %s (1280x872)  %s (2880x1962)",
                           Figure(Reporter.Nanoseconds("BM_ViewRepaint/2"), "%.0f", 1, 1e-3).c_str(),
                           Figure(Reporter.Nanoseconds("BM_ViewRepaint/4"), "%.0f", 1, 1e-3).c_str(),
                           Figure(Reporter.Nanoseconds("BM_ViewRepaint/9"), "%.0f", 1, 1e-3).c_str()));
    Lines.push_back("");
    Lines.push_back(Format("Allocations per call: tick %s, snowfall step %s, composed frame %s; "
                           "Qt's update request and paint event after a tick %s",
                           Figure(Reporter.Counter("BM_AllocationsInATick", "allocations"), "%.0f", 1).c_str(),
                           Figure(Reporter.Counter("BM_AllocationsInASnowfallStep", "allocations"), "%.0f", 1).c_str(),
                           Figure(Reporter.Counter("BM_AllocationsInAFrame", "allocations"), "%.0f", 1).c_str(),
                           Figure(Reporter.Counter("BM_AllocationsInTimer1TimerAndItsPaint", "allocations"),
                                  "%.2f", 1).c_str()));
    PrintTable(Lines);
    return 0;
}
