// The rules of a match on the match unit alone: no application, no window, no settings file.
// Every test draws from a seeded or scripted source and sets the commands of each tick itself.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "core/match/MatchUnit.h"
#include "TestSupport.h"

namespace {

// A held action of a player, as 16 * player + action.
constexpr std::uint16_t P1Up = 16 + ActionUp, P1Down = 16 + ActionDown, P1Left = 16 + ActionLeft,
                        P1Right = 16 + ActionRight, P1Draw = 16 + ActionDraw, P1Erase = 16 + ActionErase;
constexpr std::uint16_t P2Up = 32 + ActionUp, P2Left = 32 + ActionLeft, P2Draw = 32 + ActionDraw,
                        P2Erase = 32 + ActionErase;

// Each test gets a match of its own, already begun by SetUp. A test puts cells, counters and
// cursors straight into the match, picks the keys with Hold, lets time pass with Tick and then
// reads the screens. The keys stay held from tick to tick until the next Hold or HoldAll.
class MatchRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the first NewGame and kept by the later ones, so that the playfields start
        // without lines. The tests that count line cells expect exactly 0 or 1, and one extra line
        // would fail them.
        Match.NumSurfaces = 0;
        NewGame();
    }

    // Restarts the match only: Commands stay as they were, and so does Match.MoveSkip. A test that
    // loops over cases has to choose its keys again for each and clear an owed pause itself.
    void NewGame() { Match.NewGame(); }
    // Runs Count ticks with the same keys and returns the result of the last one. It does not stop
    // at a decided match, so a test that cares about the deciding tick has to step one tick at a
    // time.
    TMatchResult Tick(int Count = 1)
    {
        TMatchResult Result = TMatchResult::Running;
        for (int I = 0; I < Count; ++I)
            Result = Match.Tick(Commands);
        return Result;
    }
    void Hold(std::initializer_list<std::uint16_t> Codes) { HoldAll(std::vector<std::uint16_t>(Codes)); }
    void HoldAll(const std::vector<std::uint16_t>& Held)
    {
        // Starting from empty commands makes each call replace the whole set for both players, so
        // Hold({}) releases every key.
        Commands = {};
        // Undoes the packing of the constants: 32 + ActionDraw gives player 32 / 16 = 2, with the
        // action as the remainder. This holds only while action numbers stay below 16, since a
        // larger one would count as a key of the next player.
        for (const std::uint16_t Action : Held)
            Commands[Action / 16].Set(Action % 16, true);
    }
    // Screens is indexed by the player number itself, 1 or 2, with nothing subtracted.
    TSnowScreen& Screen(int Player) { return *Match.Screens[Player]; }

    TSeededRandom Seeded{1207};
    TMatch Match;
    // Members are built in the order they are declared, and the guard is given both the match's
    // random source and Seeded, so it has to stay below them. It is then also destroyed before
    // them.
    TRandomGuard Guard{Match.Random, Seeded};
    TTickCommands Commands{};
};

int LineCells(const TSnowScreen& S)
{
    // The walls at columns 0 and 159, world row 0 and everything from row 199 down are left out,
    // so only cells that a player can change are counted.
    int Lines = 0;
    for (int X = 1; X < 159; ++X)
        for (int Y = 1; Y < 199; ++Y)
            Lines += S.Pixels[X][Y] == TPixelType::surface ? 1 : 0;
    return Lines;
}

} // namespace

TEST_F(MatchRules, CursorStepsFollowTheKeyCadence)
{
    struct TCase {
        const char* Name;
        std::vector<std::vector<std::uint16_t>> HeldPerTick;
        // Needs as many entries as HeldPerTick, because the loop reads both lists with one index.
        std::vector<std::pair<int, int>> CursorAfterEachTick;   // player 1's (CursorX, CursorY)
    };
    // Player 1 starts at (80, 50). A free step is 3 cells and a step with draw or erase held is 1.
    // Holding up goes 50 - 3 = 47, stays at 47 for the pause, then 44 and 41. Only a press that
    // follows a still tick owes a pause; a change of direction or an added draw key does not.
    // Opposite keys do not cancel out: right wins over left and down over up.
    const std::vector<TCase> Cases = {
        {"held: one step, one pause, then every tick",
         {{P1Up}, {P1Up}, {P1Up}, {P1Up}}, {{80, 47}, {80, 47}, {80, 44}, {80, 41}}},
        {"a one-tick tap is one step", {{P1Up}, {}, {}}, {{80, 47}, {80, 47}, {80, 47}}},
        {"a two-tick press is one step", {{P1Up}, {P1Up}, {}}, {{80, 47}, {80, 47}, {80, 47}}},
        {"a new press after a still tick pauses again",
         {{P1Up}, {P1Up}, {}, {P1Up}, {P1Up}}, {{80, 47}, {80, 47}, {80, 47}, {80, 44}, {80, 44}}},
        {"turning without a still tick does not pause",
         {{P1Up}, {P1Up}, {P1Left}, {P1Left}}, {{80, 47}, {80, 47}, {77, 47}, {74, 47}}},
        {"drawing steps one cell", {{P1Draw, P1Right}, {P1Draw, P1Right}, {P1Draw, P1Right}},
         {{81, 50}, {81, 50}, {82, 50}}},
        {"erasing steps one cell", {{P1Erase, P1Down}}, {{80, 51}}},
        {"pressing draw while moving does not pause",
         {{P1Right}, {P1Right}, {P1Right, P1Draw}, {P1Right, P1Draw}}, {{83, 50}, {83, 50}, {84, 50}, {85, 50}}},
        {"left and right together move right", {{P1Left, P1Right}}, {{83, 50}}},
        {"up and down together move down", {{P1Up, P1Down}}, {{80, 53}}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        NewGame();
        // NewGame leaves an owed pause standing. The erasing case ends after one step with its
        // pause unpaid, and without this line the case after it would lose its first step.
        Match.MoveSkip = {};
        for (std::size_t T = 0; T < Case.HeldPerTick.size(); ++T) {
            HoldAll(Case.HeldPerTick[T]);
            Tick();
            EXPECT_EQ(Screen(1).CursorX, Case.CursorAfterEachTick[T].first) << "tick " << T + 1;
            EXPECT_EQ(Screen(1).CursorY, Case.CursorAfterEachTick[T].second) << "tick " << T + 1;
        }
        Hold({});
    }
}

// A pause owed at the end of one match is still owed at the start of the next.
TEST_F(MatchRules, MoveSkipSurvivesANewGame)
{
    Hold({P1Up});
    Tick();
    // The rest of the test means nothing unless a pause is owed here, so it stops at once if there
    // is none.
    ASSERT_TRUE(Match.MoveSkip[1]);
    // Up is still held across the restart, so the next tick would move the cursor if no pause were
    // owed.
    NewGame();
    EXPECT_TRUE(Match.MoveSkip[1]);
    Tick();
    EXPECT_EQ(Screen(1).CursorY, 50) << "the first tick pays the pause";
    EXPECT_FALSE(Match.MoveSkip[1]);
    Tick();
    EXPECT_EQ(Screen(1).CursorY, 47);
}

TEST_F(MatchRules, BothPlayersMoveTogetherWithAllTheirKeys)
{
    Hold({P1Up, P1Left, P1Draw, P1Erase, P2Up, P2Left, P2Draw, P2Erase});
    Tick();
    // Draw and erase are held, so both cursors step one cell on each axis: player 1 from (80, 50)
    // to (79, 49), player 2 from (240, 50) to (239, 49).
    EXPECT_EQ(Screen(1).CursorX, 79);
    EXPECT_EQ(Screen(1).CursorY, 49);
    EXPECT_EQ(Screen(2).CursorX, 239);
    EXPECT_EQ(Screen(2).CursorY, 49);
    EXPECT_TRUE(Screen(2).Drawing);
    EXPECT_TRUE(Screen(2).Erasing);
}

TEST_F(MatchRules, CursorsStopAtTheEdges)
{
    // Both playfields share one range of cursor positions, 0 to 319 across and 0 to 217 down. Each
    // case starts one cell from an edge, where a free step of 3 would overshoot: 1 - 3 = -2 has to
    // end at 0, and 318 + 3 = 321 at 319.
    const struct {
        int X, Y;
        std::uint16_t Key;
        int ExpectX, ExpectY;
    } Cases[] = {
        {1, 50, P1Left, 0, 50}, {318, 50, P1Right, 319, 50}, {80, 1, P1Up, 80, 0}, {80, 216, P1Down, 80, 217},
    };
    for (const auto& Case : Cases) {
        Screen(1).CursorX = Case.X;
        Screen(1).CursorY = Case.Y;
        // The step of the case before may still owe its pause, which would swallow the single tick
        // tested here.
        Match.MoveSkip[1] = false;
        Hold({Case.Key});
        Tick();
        EXPECT_EQ(Screen(1).CursorX, Case.ExpectX);
        EXPECT_EQ(Screen(1).CursorY, Case.ExpectY);
        // One match runs through all four cases, so two ticks without keys set each press apart
        // from the next.
        Hold({});
        Tick(2);
    }
}

TEST_F(MatchRules, DrawingAndErasingKeepToTheirBounds)
{
    struct TCase {
        const char* Name;
        int CursorX, CursorY;
        TPixelType Before;
        std::vector<std::uint16_t> Keys;
        int CellX, CellY;
        TPixelType After;
    };
    // Lines can be drawn from row 13 and erased from row 1, both down to row 198 and in columns 1
    // to 158. Drawing needs space and erasing needs a line, so other cells stay as they are. With
    // both keys held the eraser has the last word. On the left playfield at elevation 0 the cursor
    // position and the cell are the same numbers.
    const std::vector<TCase> Cases = {
        {"draws on space", 20, 50, TPixelType::space, {P1Draw}, 20, 50, TPixelType::surface},
        {"no drawing in the top 13 rows", 20, 12, TPixelType::space, {P1Draw}, 20, 12, TPixelType::space},
        {"drawing from row 13", 20, 13, TPixelType::space, {P1Draw}, 20, 13, TPixelType::surface},
        {"erasing works in the top rows", 20, 5, TPixelType::surface, {P1Erase}, 20, 5, TPixelType::space},
        {"never on world row 0", 20, 0, TPixelType::surface, {P1Erase}, 20, 0, TPixelType::surface},
        {"not on the left wall", 0, 50, TPixelType::ground, {P1Erase}, 0, 50, TPixelType::ground},
        {"a random line on the wall cannot be erased", 0, 50, TPixelType::surface, {P1Erase}, 0, 50,
         TPixelType::surface},
        {"not on the right wall", 159, 50, TPixelType::surface, {P1Erase}, 159, 50, TPixelType::surface},
        {"the row above the ledge", 20, 198, TPixelType::surface, {P1Erase}, 20, 198, TPixelType::space},
        {"not on the ledge's funnel row", 80, 199, TPixelType::space, {P1Draw}, 80, 199, TPixelType::space},
        {"snow blocks both", 20, 50, TPixelType::snow, {P1Erase}, 20, 50, TPixelType::snow},
        {"ice blocks both", 20, 50, TPixelType::ice, {P1Draw}, 20, 50, TPixelType::ice},
        {"ground blocks both", 20, 50, TPixelType::ground, {P1Erase}, 20, 50, TPixelType::ground},
        {"draw and erase together leave space", 20, 50, TPixelType::surface, {P1Draw, P1Erase}, 20, 50,
         TPixelType::space},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        NewGame();
        TSnowScreen& S = Screen(1);
        S.SetPixel(static_cast<std::int16_t>(Case.CellX), static_cast<std::int16_t>(Case.CellY), Case.Before,
                   Case.Before == TPixelType::snow ? 255 : 0);
        // Snow at rest is recorded twice, as a pixel and as a settled colour, where 0 stands for
        // not settled. A test that places settled snow by hand has to set both.
        if (Case.Before == TPixelType::snow)
            S.SettledColor[Case.CellX][Case.CellY] = 255;
        S.CursorX = Case.CursorX;
        S.CursorY = Case.CursorY;
        HoldAll(Case.Keys);
        Tick();
        EXPECT_EQ(S.Pixels[Case.CellX][Case.CellY], Case.After);
    }
}

// Erasing a cell releases the settled snow of the row above it and, through the cell below,
// the snow resting beside it; snow further away stays settled.
TEST_F(MatchRules, ErasingReleasesTheSnowAboveTheCellAndBesideIt)
{
    struct TCase {
        const char* Name;
        int SnowX, SnowY;   // settled snow, resting on a line cell below it
        bool Released;
    };
    // The erased cell is (40, 100). Snow at (39, 99) and at (39, 100) is let go although the line
    // cell under it remains, while (42, 100) is one column too far and (40, 98) one row too high.
    const TCase Cases[] = {
        {"directly above", 40, 99, true}, {"above left", 39, 99, true}, {"above right", 41, 99, true},
        {"beside, left", 39, 100, true},  {"beside, right", 41, 100, true}, {"two columns away", 42, 100, false},
        {"two rows above", 40, 98, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        NewGame();
        TSnowScreen& S = Screen(1);
        S.SetPixel(40, 100, TPixelType::surface, 0);
        // Gives the snow a line cell to rest on. For the snow directly above, this is (40, 100)
        // again, the very cell that is erased; in the other cases the support outlasts the
        // erasing.
        S.SetPixel(static_cast<std::int16_t>(Case.SnowX), static_cast<std::int16_t>(Case.SnowY + 1),
                   TPixelType::surface, 0);
        S.SetPixel(static_cast<std::int16_t>(Case.SnowX), static_cast<std::int16_t>(Case.SnowY), TPixelType::snow,
                   255);
        S.SettledColor[Case.SnowX][Case.SnowY] = 255;
        S.CursorX = 40;
        S.CursorY = 100;
        Hold({P1Erase});
        Tick();
        EXPECT_EQ(S.SettledColor[Case.SnowX][Case.SnowY] == 0, Case.Released);
        // The tick's new flake, and the released snow falling again.
        EXPECT_EQ(S.FlakeCount, Case.Released ? 2 : 1);
    }
}

TEST_F(MatchRules, SabotageActsOnThePlayfieldUnderTheCursor)
{
    struct TCase {
        bool Sabotage;
        int Player;
        int CursorX;
        int TargetPlayer;   // 0: nowhere
        int CellX;
    };
    // Cursor columns from 160 on belong to the right playfield, so 200 means its column 200 - 160
    // = 40. Without sabotage a player can draw only on the own side. Column 160 becomes column 0,
    // a wall, and nothing is drawn even with sabotage on.
    const TCase Cases[] = {
        {true, 1, 200, 2, 40}, {false, 1, 200, 0, 0}, {true, 2, 40, 1, 40}, {false, 2, 40, 0, 0},
        {true, 1, 160, 0, 0},   // the right playfield's own wall column
        {false, 2, 200, 2, 40},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "sabotage " << Case.Sabotage << " player " << Case.Player << " at "
                                        << Case.CursorX);
        NewGame();
        Match.Sabotage = Case.Sabotage;
        // Makes the two sides differ, so that using the wrong elevation shows: a cursor at row 50
        // has to reach world row 55 on the right and row 50 on the left.
        Screen(2).Elevation = 5;
        Screen(Case.Player).CursorX = Case.CursorX;
        Screen(Case.Player).CursorY = 50;
        Hold({Case.Player == 1 ? P1Draw : P2Draw});
        Tick();
        // Both sides are counted, so a line that lands on the wrong playfield, or on both, fails
        // as well.
        for (int Target = 1; Target <= 2; ++Target)
            EXPECT_EQ(LineCells(Screen(Target)), Target == Case.TargetPlayer ? 1 : 0) << "playfield " << Target;
        if (Case.TargetPlayer != 0) {
            // At world row CursorY + that playfield's elevation.
            const int Row = 50 + Screen(Case.TargetPlayer).Elevation;
            EXPECT_EQ(Screen(Case.TargetPlayer).Pixels[Case.CellX][Row], TPixelType::surface);
        }
    }
}

// The top rows that stay free of lines are rows of the acting player's view, wherever the
// view it draws on has sunk to.
TEST_F(MatchRules, TheDrawLimitIsTheActingPlayersViewRow)
{
    struct TCase {
        const char* Name;
        int Player, CursorX, CursorY;
        int TargetPlayer;
        bool Draws;
    };
    const TCase Cases[] = {
        {"player 1 on the sunk right view, row 12", 1, 200, 12, 2, false},
        {"player 1 on the sunk right view, row 13", 1, 200, 13, 2, true},
        {"player 2 on its own sunk view, row 12", 2, 200, 12, 2, false},
        {"player 2 on its own sunk view, row 13", 2, 200, 13, 2, true},
        {"player 2 on the left view, row 12", 2, 40, 12, 1, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        NewGame();
        // View row 12 on the right is now world row 42, far below the top 13 world rows, and
        // drawing there is still refused. On the left view row 12 is refused to player 2 too,
        // although its own view has sunk by 30. Sabotage is not set here; the cases on the other
        // side rely on it being on by default.
        Screen(2).Elevation = 30;
        Screen(Case.Player).CursorX = Case.CursorX;
        Screen(Case.Player).CursorY = Case.CursorY;
        Hold({Case.Player == 1 ? P1Draw : P2Draw});
        Tick();
        EXPECT_EQ(LineCells(Screen(Case.TargetPlayer)), Case.Draws ? 1 : 0);
        if (Case.Draws) {
            const TSnowScreen& T = Screen(Case.TargetPlayer);
            // Row 13 at column 200 becomes column 40 and world row 13 + 30 = 43.
            EXPECT_EQ(T.Pixels[Case.CursorX - T.XOffset][Case.CursorY + T.Elevation], TPixelType::surface);
        }
    }
}

TEST_F(MatchRules, FallenSnowRaisesTheOpponentsViewAndTheCursorsOverIt)
{
    struct TCase {
        const char* Name;
        int Scorer;
        int Cursor1X, Cursor2X;
        int Expect1Y, Expect2Y;   // after the tick, both starting at row 50
    };
    // A cursor over the raised view goes up one row, 50 to 49, and so stays on the same world
    // cell: 49 + 1 = 50. It does not matter whose cursor it is. Columns 159 and 160 test the
    // border between the two views.
    const TCase Cases[] = {
        {"player 1 scores, cursors at home", 1, 80, 240, 50, 49},
        {"player 1 scores, both cursors over the right view", 1, 160, 200, 49, 49},
        {"player 2 scores, cursors at home", 2, 80, 240, 49, 50},
        {"player 2 scores, both cursors over the left view", 2, 100, 159, 49, 49},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        NewGame();
        Screen(1).CursorX = Case.Cursor1X;
        Screen(2).CursorX = Case.Cursor2X;
        // Counted beyond the rate by more than one: still one row.
        Screen(Case.Scorer).FallenCount = Match.ElevationRate + 3;
        Hold({});
        Tick();
        const int Opponent = 3 - Case.Scorer;
        EXPECT_EQ(Screen(Opponent).Elevation, 1);
        EXPECT_EQ(Screen(Case.Scorer).Elevation, 0);
        // The count starts again from 0 and the surplus is dropped, so a large count cannot raise
        // the view again on the next tick.
        EXPECT_EQ(Screen(Case.Scorer).FallenCount, 0);
        EXPECT_EQ(Screen(1).CursorY, Case.Expect1Y);
        EXPECT_EQ(Screen(2).CursorY, Case.Expect2Y);
    }

    // At the rate itself nothing moves: the count must exceed it.
    NewGame();
    Screen(1).FallenCount = Match.ElevationRate;
    Tick();
    EXPECT_EQ(Screen(2).Elevation, 0);
}

TEST_F(MatchRules, PlayerOnesCursorIsClampedOnlyAtItsOwnStep)
{
    // Within a tick player 1 is handled first. Its cursor is clamped at 0, then player 2's fallen
    // snow raises the left view and takes the cursor along to -1. Player 2's count is then 0, so
    // the second tick only clamps.
    Screen(1).CursorY = 0;
    Screen(2).FallenCount = Match.ElevationRate + 1;
    Tick();
    EXPECT_EQ(Screen(1).CursorY, -1) << "moved by player 2's rule after its own clamp";
    Tick();
    EXPECT_EQ(Screen(1).CursorY, 0);
}

TEST_F(MatchRules, TheFirstBlockedTopRowDecidesTheMatch)
{
    struct TCase {
        const char* Name;
        bool BlockLeft, BlockRight;
        TMatchResult Result;
    };
    // A single ice cell in the top view row loses the match for that side. The result names the
    // winner, so blocking the left side gives Player2Wins.
    const TCase Cases[] = {
        {"both blocked", true, true, TMatchResult::Draw},
        {"player 1 blocked", true, false, TMatchResult::Player2Wins},
        {"player 2 blocked", false, true, TMatchResult::Player1Wins},
        {"neither", false, false, TMatchResult::Running},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        NewGame();
        if (Case.BlockLeft)
            Screen(1).SetPixel(30, 0, TPixelType::ice, 0);
        if (Case.BlockRight)
            Screen(2).SetPixel(30, 0, TPixelType::ice, 0);
        EXPECT_EQ(Tick(), Case.Result);
    }
}

TEST_F(MatchRules, PlayerOnesElevationDecidesPlayerTwosLossInTheSameTick)
{
    // World row 1 holds ice on both sides; raising a view by one row brings it to the top.
    Screen(1).SetPixel(30, 1, TPixelType::ice, 0);
    // Ice in row 1 is harmless at elevation 0. Both sides have it, so the result depends only on
    // which view rises.
    Screen(2).SetPixel(30, 1, TPixelType::ice, 0);
    // Player 1's count raises player 2's view before player 2's loss test, so that test already
    // sees the ice in this tick.
    Screen(1).FallenCount = Match.ElevationRate + 1;
    EXPECT_EQ(Tick(), TMatchResult::Player1Wins);

    NewGame();
    Screen(1).SetPixel(30, 1, TPixelType::ice, 0);
    // The other way round, player 1's loss test is over when player 2's count raises the left
    // view. The match runs on for one tick and is lost in the next.
    Screen(2).FallenCount = Match.ElevationRate + 1;
    EXPECT_EQ(Tick(), TMatchResult::Running) << "player 1's view rose after its loss test";
    EXPECT_EQ(Tick(), TMatchResult::Player2Wins);
}

TEST_F(MatchRules, NewFlakesAreWhiteWithoutMultiColour)
{
    // Each tick adds one flake per player, so ten ticks give 2 * 10 = 20, and none may have left
    // the lists by then.
    Tick(10);
    int Flakes = 0;
    for (int P = 1; P <= 2; ++P)
        for (int I = 0; I < Screen(P).FlakeCount; ++I, ++Flakes)
            EXPECT_EQ(Screen(P).Flakes[static_cast<std::size_t>(I)].Color, 255);
    EXPECT_EQ(Flakes, 20);
    EXPECT_EQ(Match.Hue, 255.0f);
}

TEST_F(MatchRules, NewFlakesEnterTheTopViewRowAwayFromTheWalls)
{
    // Each tick asks player 1's column, then player 2's: 1 + a number in 0..157.
    TScriptedRandom Columns({0, 157});
    // Declared after Columns, so it is gone before the source it was given, and before the
    // fixture's own guard.
    TRandomGuard Scripted(Match.Random, Columns);
    // Player 2's top view row is now world row 7, which is where its flake has to appear.
    Screen(2).Elevation = 7;
    Match.Sabotage = false;
    for (int P = 1; P <= 2; ++P) {   // something under each new flake, so that neither moves
        // Columns 1 and 158 each have a wall on one side. Ice below and a line cell on the other
        // side close the remaining ways.
        Screen(P).SetPixel(1, static_cast<std::int16_t>(Screen(P).Elevation + 1), TPixelType::ice, 0);
        Screen(P).SetPixel(158, static_cast<std::int16_t>(Screen(P).Elevation + 1), TPixelType::ice, 0);
        Screen(P).SetPixel(2, static_cast<std::int16_t>(Screen(P).Elevation), TPixelType::surface, 0);
        Screen(P).SetPixel(157, static_cast<std::int16_t>(Screen(P).Elevation), TPixelType::surface, 0);
    }
    Tick();
    // The tick may ask for more numbers than the two columns, so only a minimum is required.
    // Asked[0] is the size of the range: 158 values, 0 to 157, which 1 + n turns into columns 1 to
    // 158.
    ASSERT_GE(Columns.Asked.size(), 2u);
    EXPECT_EQ(Columns.Asked[0], 158);
    EXPECT_EQ(Screen(1).Pixels[1][0], TPixelType::snow);
    EXPECT_EQ(Screen(2).Pixels[158][7], TPixelType::snow);
}

TEST_F(MatchRules, MultiColouredFlakesCycleThroughTheRainbow)
{
    // The fixture began this match with colours off, so both the switch and the starting hue are
    // set by hand.
    Match.MultiColor = true;
    Match.Hue = 128.0f;
    Tick();
    // The first flake of a match has index 128 (both players' flakes share it).
    for (int P = 1; P <= 2; ++P)
        EXPECT_EQ(Screen(P).Flakes[static_cast<std::size_t>(Screen(P).FlakeCount - 1)].Color, 128);

    std::vector<int> Restarts;
    std::set<int> Seen;
    // The tick above was the first, so T starts at 2. Two whole cycles take 2 * 3375 = 6750 ticks,
    // so 8000 hold at least two restarts wherever the hue begins.
    for (int T = 2; T <= 8000; ++T) {
        const TMatchResult Result = Tick();
        // A hue of exactly 1 marks the tick in which a cycle begins again.
        if (Match.Hue == 1.0f)
            Restarts.push_back(T);
        const int Index = static_cast<int>(std::nearbyint(Match.Hue));
        ASSERT_GE(Index, 1);
        ASSERT_LE(Index, 254);
        Seen.insert(Index);
        if (Result != TMatchResult::Running) {   // a long run may fill the playfields: keep going
            // The hue is carried over the restart, since a new match would otherwise break the
            // cycle being measured.
            const float Hue = Match.Hue;
            NewGame();
            Match.Hue = Hue;
        }
    }
    ASSERT_GE(Restarts.size(), 2u);
    EXPECT_EQ(Restarts[1] - Restarts[0], 3375) << "one whole cycle";
    EXPECT_EQ(Seen.size(), 254u);
}

// With nobody at the keys, the snow of the default match buries one side first; a seed
// replays the same match tick for tick.
TEST(Match, AWholeMatchPlaysToItsResultWithoutAWindow)
{
    // Source, match and guard are built anew for each call, so two runs have nothing in common but
    // the seed. The guard comes last because it refers to the other two.
    const auto Play = [](std::uint64_t Seed, int& Ticks) {
        TSeededRandom Source(Seed);
        TMatch Match;
        TRandomGuard Guard(Match.Random, Source);
        Match.NewGame();
        const TTickCommands Idle{};
        TMatchResult Result = TMatchResult::Running;
        // Ticks also counts the deciding tick, and the result is tested before the next one. The
        // limit turns a match that never ends into a failed test with result Running instead of a
        // hang.
        for (Ticks = 0; Result == TMatchResult::Running && Ticks < 200000; ++Ticks)
            Result = Match.Tick(Idle);
        return Result;
    };
    int Ticks = 0;
    const TMatchResult Result = Play(42, Ticks);
    EXPECT_NE(Result, TMatchResult::Running) << "still running after " << Ticks << " ticks";
    int Again = 0;
    EXPECT_EQ(Play(42, Again), Result);
    // The same winner could come about by chance; the same length makes a true replay far more
    // certain.
    EXPECT_EQ(Again, Ticks);
}
