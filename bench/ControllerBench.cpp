// What reading the game controllers costs the GUI thread: one pump of SDL (the timer's, every
// 250 ms with no controller and every 4 ms with one) and one read of the key table (every tick,
// which pumps first while a controller is connected), without controllers and with two.
#include <SDL.h>

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <vector>

#include "desktop/input/GameControllers.h"
#include "core/platform/KeyState.h"

namespace {

// SDL's virtual controllers, plugged in for the lifetime of the object.
class TVirtualPads {
public:
    explicit TVirtualPads(int Count)
    {
        for (int I = 0; I < Count; ++I) {
            SDL_VirtualJoystickDesc Desc{};
            Desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
            Desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            Desc.naxes = SDL_CONTROLLER_AXIS_MAX;
            Desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
            if (SDL_JoystickAttachVirtualEx(&Desc) >= 0)
                ++Attached;
        }
        PumpGameControllers();
    }
    ~TVirtualPads()
    {
        while (SDL_NumJoysticks() > 0 && Attached-- > 0)
            SDL_JoystickDetachVirtual(0);
        PumpGameControllers();
    }
    TVirtualPads(const TVirtualPads&) = delete;
    TVirtualPads& operator=(const TVirtualPads&) = delete;

    int Attached = 0;
};

void BM_Pump(benchmark::State& State)
{
    const TVirtualPads Pads(static_cast<int>(State.range(0)));
    if (Pads.Attached != State.range(0))
        State.SkipWithError("no virtual controllers");
    for (auto _ : State)
        PumpGameControllers();
}
BENCHMARK(BM_Pump)->Arg(0)->Arg(2)->Unit(benchmark::kNanosecond);

void BM_ReadKeyTable(benchmark::State& State)
{
    const TVirtualPads Pads(static_cast<int>(State.range(0)));
    if (Pads.Attached != State.range(0))
        State.SkipWithError("no virtual controllers");
    TKeyboardState Keys;
    for (auto _ : State) {
        GetKeyboardState(Keys);
        benchmark::DoNotOptimize(Keys);
    }
}
BENCHMARK(BM_ReadKeyTable)->Arg(0)->Arg(2)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    InstallGameControllers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
