/*
 * Walks both playfields of a match, comparing flakes, elevation, cursors and, on request, the
 * painted picture with what the cells say, and gathers each breach as a line of text instead of
 * stopping at the first, so an empty string means the match is sound.
 */
#include "MatchInvariants.h"

#include <sstream>

#include "TestSupport.h"

std::string MatchInvariantFailure(const TMatch& Match, bool Pictures)
{
    std::ostringstream Out;
    for (int P = 1; P <= 2; ++P) {
        const TSnowScreen& S = *Match.Screens[static_cast<std::size_t>(P)];
        const auto Say = [&](const auto&... Parts) {
            Out << "playfield " << P << ": ";
            (Out << ... << Parts);
            Out << "\n";
        };
        if (S.FlakeCount < 0 || S.FlakeCount > TSnowScreen::MaxFlakes)
            Say("FlakeCount ", S.FlakeCount);
        // The second bound keeps the loop inside the array even when FlakeCount itself has just
        // been reported as too large.
        for (std::int32_t I = 0; I < S.FlakeCount && I < TSnowScreen::MaxFlakes; ++I) {
            const TFlake& F = S.Flakes[static_cast<std::size_t>(I)];
            if (F.X < 1 || F.X > S.ScreenWidth - 2 || F.Y < 0 || F.Y >= S.WorldRows()) {
                Say("flake ", I, " at ", F.X, ",", F.Y, " outside the snow's columns");
                // The checks below index cells by this position, so a flake out of bounds must be
                // skipped before they read.
                continue;
            }
            if (S.Pixels[F.X][F.Y] != TPixelType::snow)
                Say("flake ", I, " at ", F.X, ",", F.Y, " on a cell that is not snow");
            // A nonzero settled colour marks snow at rest; a listed flake still falls, so its cell
            // must hold 0.
            if (S.SettledColor[F.X][F.Y] != 0)
                Say("flake ", I, " at ", F.X, ",", F.Y, " on settled snow");
            if (F.Color == 0)
                Say("flake ", I, " without a colour");
        }
        // A view sinks one row a tick at most and a match ends once its top row is ground.
        if (S.Elevation > S.ScreenHeight)
            Say("Elevation ", int{S.Elevation});
        // Cursors cross both playfields: at width 160 the columns run from 0 to 319.
        if (S.CursorX < 0 || S.CursorX > 2 * S.ScreenWidth - 1)
            Say("CursorX ", S.CursorX);
        // Player 1's cursor may stand one row above the view until its own next step.
        if (S.CursorY < (P == 1 ? -1 : 0) || S.CursorY > S.ViewRows() - 1)
            Say("CursorY ", S.CursorY);
        if (Pictures) {
            const auto Wrong = Picture::MispaintedCells(S, 0, 0, S.ScreenWidth, S.WorldRows());
            if (!Wrong.empty())
                Say(Wrong.size(), " mispainted cells, the first ", Wrong.front());
        }
    }
    return Out.str();
}
