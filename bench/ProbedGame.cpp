// The real game with the tick-rate probe's counters attached (frostvel_probe, built beside the
// benchmarks): linked with the game's own entry point, it hooks in before the main window is
// shown and changes nothing the game does. Environment, besides Probe.h's:
//   FROSTVEL_PROBE_END_MATCH  set: once the first frame is shown, player 1's top row is
//                             blocked, so the next tick ends the match as a player's loss would
#include <QObject>
#include <cstdlib>

#include "Probe.h"
#include "core/match/SnowScreenUnit.h"
#include "desktop/window/GameWindows.h"
#include "desktop/window/Timer.h"
#include "desktop/window/snowUnit.h"

namespace {

void BlockTopRow(TSnowScreen& Screen)
{
    for (int X = 1; X <= Screen.ScreenWidth - 2; ++X)
        Screen.SetPixel(static_cast<std::int16_t>(X), Screen.Elevation, TPixelType::ground, 0);
}

const bool Attached = [] {
    TGameWindows::AfterCreate() = [] {
        Probe::Install();
        // Each tick's own work, timed around the window's handler.
        Form1->Timer1->OnTimer = [Inner = Form1->Timer1->OnTimer] {
            const Probe::TTickTime Start = Probe::StartTick();
            Inner();
            Probe::StopTick(Start);
        };
        QObject::connect(Form1->Timer1, &TTimer::Ticked, [] { Probe::CountTick(); });
        QObject::connect(Form1->View, &TGameView::FrameShown, [] { Probe::CountFrame(); });
        if (std::getenv("FROSTVEL_PROBE_END_MATCH") != nullptr)
            QObject::connect(Form1->View, &TGameView::FirstFrameShown, Form1,
                             [] { BlockTopRow(*Form1->Screens[1]); }, Qt::QueuedConnection);
    };
    return true;
}();

} // namespace
