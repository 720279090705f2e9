/*
 * Plays a match as a fixed sequence of steps over two playfields. A tick moves the hue on and
 * turns the commands into pen and step values; then each player in turn uses the pen, gets one new
 * flake, has the flakes moved, may shift the opponent's view, is tested for defeat and steps the
 * cursor. Scenery and snowfall draw from the one Random, so changing the order of steps or players
 * changes how a seed plays out. The constructor draws no scenery; that is left to NewGame.
 */
#include "core/match/MatchUnit.h"

#include <algorithm>
#include <cmath>

#include "core/platform/Determinism.h"

TMatch::TMatch(const TMatchSettings& Settings)
{
    Apply(Settings);
    Screens[1] = TScreenBox(std::make_unique<TSnowScreen>());
    Screens[2] = TScreenBox(std::make_unique<TSnowScreen>());
    Screens[1]->XOffset = 0;
    // Cursor columns are shared: the right playfield's column 0 follows directly on the left one's
    // last column.
    Screens[2]->XOffset = Screens[1]->ScreenWidth;
}

void TMatch::NewGame()
{
    for (int I = 1; I <= 2; ++I) {
        TSnowScreen& S = *Screens[I];
        const std::int32_t SW = S.ScreenWidth;
        const std::int32_t SH = S.ScreenHeight;
        const std::int32_t ER = S.ExtraRows;
        const std::int32_t Half = SW / 2;
        // Comes before the lines, as it sizes and clears the grid they are drawn on.
        S.Reset();
        // If the width were 200, the upper row would stay open at columns 99 to 102 and the lower
        // at 100 and 101.
        S.DrawLine({0, SH - 1}, {FunnelFirst(S) - 1, SH - 1}, TPixelType::ground);
        S.DrawLine({0, SH}, {Half - 1, SH}, TPixelType::ground);
        S.DrawLine({FunnelLast(S) + 1, SH - 1}, {SW - 1, SH - 1}, TPixelType::ground);
        S.DrawLine({Half + 2, SH}, {SW - 1, SH}, TPixelType::ground);
        S.DrawLine({0, 0}, {0, 2 * SH + ER}, TPixelType::ground);
        S.DrawLine({SW - 1, 0}, {SW - 1, 2 * SH + ER}, TPixelType::ground);
    }
    const std::int32_t SW = Screens[1]->ScreenWidth;
    const std::int32_t SH = Screens[1]->ScreenHeight;
    for (int N = 0; N < NumSurfaces; ++N) {
        // Asked in this order, so that a seed replays the same scenery.
        const std::int32_t X1 = Random(SW - 1);
        const std::int32_t Y1 = Random(SH - 33) + 30;
        const std::int32_t X2 = Random(SW - 1);
        const std::int32_t Y2 = Random(SH - 33) + 30;
        Screens[1]->DrawLine({X1, Y1}, {X2, Y2}, TPixelType::surface);
        Screens[2]->DrawLine({X1, Y1}, {X2, Y2}, TPixelType::surface);
    }
    Hue = 128.0f;
}

void TMatch::Apply(const TMatchSettings& Settings)
{
    // Tested before MultiColor is overwritten; settings that leave it alone do not disturb the
    // colour cycle.
    if (Settings.MultiColor != MultiColor)
        Hue = 128.0f;
    ElevationRate = Settings.ElevationRate;
    NumSurfaces = Settings.NumSurfaces;
    Sabotage = Settings.Sabotage;
    MultiColor = Settings.MultiColor;
}

void TMatch::Take(const TTickInput& Input)
{
    if (Input.Settings)
        Apply(*Input.Settings);
    // Comes after Apply, whose restart at 128 would otherwise replace a hue given in the same
    // input.
    if (Input.Hue)
        Hue = *Input.Hue;
}

void TMatch::ApplyCommands(const TTickCommands& Commands)
{
    for (int I = 1; I <= 2; ++I)
        ApplyCommand(*Screens[I], Commands[I]);
}

void TMatch::ApplyCommand(TSnowScreen& Player, TPlayerCommand Command)
{
    Player.DX = 0;
    Player.DY = 0;
    Player.Drawing = Command.Holds(ActionDraw);
    Player.Erasing = Command.Holds(ActionErase);
    // Right wins over left, down over up.
    if (Command.Holds(ActionLeft))
        Player.DX = -1;
    if (Command.Holds(ActionRight))
        Player.DX = 1;
    if (Command.Holds(ActionUp))
        Player.DY = -1;
    if (Command.Holds(ActionDown))
        Player.DY = 1;
    // Coarse steps, fine ones while the pen is down.
    if (!Player.Drawing && !Player.Erasing) {
        Player.DX = static_cast<std::int8_t>(Player.DX * 3);
        Player.DY = static_cast<std::int8_t>(Player.DY * 3);
    }
}

TSnowScreen& TMatch::ScreenUnder(std::int32_t CursorX)
{
    return CursorX < Screens[2]->XOffset ? *Screens[1] : *Screens[2];
}

const TSnowScreen& TMatch::ScreenUnder(std::int32_t CursorX) const
{
    return CursorX < Screens[2]->XOffset ? *Screens[1] : *Screens[2];
}

TMatchResult TMatch::Tick(const TTickCommands& Commands)
{
    AdvanceHue();

    // Read before ApplyCommands overwrites DX and DY, so that StepCursor can tell a fresh press
    // from a held key.
    std::array<bool, 3> WasStill{};
    for (int I = 1; I <= 2; ++I)
        WasStill[I] = Screens[I]->DX == 0 && Screens[I]->DY == 0;

    ApplyCommands(Commands);

    std::array<bool, 3> Lost{};
    for (int I = 1; I <= 2; ++I) {
        TSnowScreen& P = *Screens[I];
        UsePen(P);
        DropFlake(P);
        P.MoveFlakes(Random);
        // At a rate of 80, a count of 80 waits and 81 moves the view, still by one row if the step
        // brought it to 83.
        if (P.FallenCount > ElevationRate) {
            RaiseOpponentView(I);
            // Flakes beyond the one that passed the rate in this step do not carry over.
            P.FallenCount = 0;
        }
        // Player 1 is tested before player 2 acts, so what player 2 does to the left playfield in
        // this tick counts from the next one.
        Lost[I] = P.TopReached();
        StepCursor(I, WasStill[I]);
    }

    if (Lost[1] && Lost[2])
        return TMatchResult::Draw;
    if (Lost[1])
        return TMatchResult::Player2Wins;
    if (Lost[2])
        return TMatchResult::Player1Wins;
    return TMatchResult::Running;
}

void TMatch::AdvanceHue()
{
    if (!MultiColor)
        return;
    // Left to itself the cycle rounds to indices 1 to 254. It keeps off 0, which marks a cell
    // without settled snow, and 255, the plain snow colour.
    if (Hue > 254.0f)
        Hue = 1.0f;
    else
        Hue = Hue + 0.075f;
}

void TMatch::UsePen(TSnowScreen& Player)
{
    TSnowScreen& Target = PenTarget(Player);
    const std::int32_t X = Player.CursorX - Target.XOffset;
    // The view's row becomes a world row: cursor row 20 at elevation 5 is row 25.
    const std::int32_t Y = Player.CursorY + Target.Elevation;
    // With sabotage off, a cursor over the other side gives a column outside its own playfield,
    // and the pen stops here.
    if (!IsPenCell(Target, X, Y))
        return;
    const TPixelType Kind = Target.Pixels[X][Y];
    if (Kind != TPixelType::surface && Kind != TPixelType::space)
        return;
    const auto CX = static_cast<std::int16_t>(X);
    const auto CY = static_cast<std::int16_t>(Y);
    // The top rows of the view stay free of lines, so a player can always be buried.
    if (Player.Drawing && Player.CursorY >= TopNoDrawRows)
        Target.SetPixel(CX, CY, TPixelType::surface, 0);
    // With both keys held the cell ends up as space, since erasing comes last.
    if (Player.Erasing) {
        Target.SetPixel(CX, CY, TPixelType::space, 0);
        // Each call looks at three cells in the row above the one it is given: first the snow over
        // the erased cell, then the snow beside it.
        Target.ReleaseAbove(X, Y, Random);
        Target.ReleaseAbove(X, Y + 1, Random);
    }
}

void TMatch::DropFlake(TSnowScreen& Player)
{
    const std::int32_t Column = 1 + Random(Player.ScreenWidth - 2);
    if (!MultiColor)
        Hue = 255.0f;
    Player.AddFlake({Column, Player.Elevation}, static_cast<std::uint8_t>(std::nearbyint(Hue)));
}

void TMatch::RaiseOpponentView(int Player)
{
    const int Opponent = 3 - Player;
    TSnowScreen& View = *Screens[Opponent];
    View.Elevation = static_cast<std::uint8_t>(View.Elevation + 1);
    // Every cursor over the lowered view moves up with it, so it stays over the same cell.
    for (const int Owner : {Opponent, Player}) {
        TSnowScreen& Cursor = *Screens[Owner];
        // A cursor in row 0 goes to -1 here until StepCursor clamps it.
        if (&ScreenUnder(Cursor.CursorX) == &View)
            Cursor.CursorY -= 1;
    }
}

void TMatch::StepCursor(int Player, bool WasStill)
{
    TSnowScreen& P = *Screens[Player];
    // The first step of a press is followed by one tick without a step.
    if (MoveSkip[Player]) {
        MoveSkip[Player] = false;
    } else if (P.DX != 0 || P.DY != 0) {
        if (WasStill)
            MoveSkip[Player] = true;
        P.CursorX += P.DX;
        P.CursorY += P.DY;
    }
    // The range spans both playfields, so either cursor can cross to the other side.
    P.CursorX = std::clamp<std::int32_t>(P.CursorX, 0, 2 * P.ScreenWidth - 1);
    P.CursorY = std::clamp<std::int32_t>(P.CursorY, 0, P.ViewRows() - 1);
}
