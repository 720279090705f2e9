#include "core/match/MatchDump.h"

#include <cstdio>

#include "core/match/MatchState.h"
#include "core/platform/Random.h"

namespace {

char CellChar(TPixelType Kind)
{
    switch (Kind) {
    case TPixelType::surface: return '=';
    case TPixelType::ground: return '#';
    case TPixelType::snow: return '*';
    case TPixelType::space: return '.';
    case TPixelType::ice: return '~';
    }
    return '?';
}

} // namespace

std::string DumpMatch(const TMatch& Match, std::uint32_t Tick)
{
    std::string Text;
    char Line[256];
    std::snprintf(Line, sizeof Line, "tick %u, state %016llx\n", Tick,
                  static_cast<unsigned long long>(StateHash(Match)));
    Text += Line;
    const TRandomState Random = GetRandomState();
    std::snprintf(Line, sizeof Line,
                  "ElevationRate %d, NumSurfaces %u, Sabotage %d, MultiColor %d, Hue %.9g, MoveSkip %d %d\n"
                  "random %016llx %016llx %016llx %016llx\n",
                  Match.ElevationRate, unsigned{Match.NumSurfaces}, Match.Sabotage ? 1 : 0, Match.MultiColor ? 1 : 0,
                  static_cast<double>(Match.Hue), Match.MoveSkip[1] ? 1 : 0, Match.MoveSkip[2] ? 1 : 0,
                  static_cast<unsigned long long>(Random[0]), static_cast<unsigned long long>(Random[1]),
                  static_cast<unsigned long long>(Random[2]), static_cast<unsigned long long>(Random[3]));
    Text += Line;
    for (int P = 1; P <= 2; ++P) {
        const TSnowScreen& S = *Match.Screens[P];
        std::snprintf(Line, sizeof Line,
                      "player %d: Elevation %u, FallenCount %d, Cursor %d,%d, DX %d, DY %d, Drawing %d, Erasing %d, "
                      "%d flakes\n",
                      P, unsigned{S.Elevation}, S.FallenCount, S.CursorX, S.CursorY, S.DX, S.DY, S.Drawing ? 1 : 0,
                      S.Erasing ? 1 : 0, S.FlakeCount);
        Text += Line;
        for (int I = 0; I < S.FlakeCount; ++I) {
            std::snprintf(Line, sizeof Line, "%d,%d:%u%c", S.Flakes[I].X, S.Flakes[I].Y, unsigned{S.Flakes[I].Color},
                          I % 16 == 15 || I + 1 == S.FlakeCount ? '\n' : ' ');
            Text += Line;
        }
        for (int Y = 0; Y < S.WorldRows(); ++Y) {
            for (int X = 0; X < S.ScreenWidth; ++X)
                Text += CellChar(S.Pixels[X][Y]);
            Text += '\n';
        }
    }
    return Text;
}
