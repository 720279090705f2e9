/*
 * Checks the snowfall rules on small pictures drawn into a fresh screen: a test draws a block of
 * characters, makes one or more calls that step, add or release flakes, or asks whether the top is
 * reached, then reads cells, flake list and counters back. Where a draw matters, a guard puts a
 * scripted source behind the generator for the length of the test, so the number and the order of
 * the draws belong to the expected result. Most step cases share one helper; tests that need the
 * list order, the counters or several calls drive the screen themselves.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/match/SnowScreenUnit.h"
#include "TestSupport.h"
#include "core/platform/Random.h"

namespace {

using TRows = std::vector<std::string>;

// One picture before and one after a step. In the rows '*' is a flake, 'o' settled snow, '~' ice,
// '#' ground, '=' surface and '.' space; the first row lies at Top and the first character at
// Left, so character 2 of row 1 is cell (Left + 2, Top + 1).
struct TStepCase {
    const char* Name;
    TRows Before;
    TRows After;
    std::vector<std::int32_t> Answers;   // every random draw the step may make, in order
};

// Runs one snowfall step on Before drawn at (Left, Top) and compares the block with After;
// the scripted source fails the case on any draw beyond Answers.
void ExpectStep(const TStepCase& Case, int Left, int Top, std::uint8_t Elevation = 0)
{
    SCOPED_TRACE(Case.Name);
    auto Screen = Picture::MakeScreen();
    Screen->Elevation = Elevation;
    Picture::Draw(*Screen, Left, Top, Case.Before);
    TScriptedRandom Script(Case.Answers);
    TRandom Random;
    // Declared after the script and the generator it joins, so it is destroyed before either of
    // them.
    TRandomGuard Guard(Random, Script);
    Screen->MoveFlakes(Random);
    EXPECT_EQ(Picture::Join(Picture::ReadLike(*Screen, Left, Top, Case.After)), Picture::Join(Case.After));
    // Together with the failure on a draw too many, this pins the exact number of draws: a step
    // that skips one fails here even if the picture comes out right.
    EXPECT_EQ(Script.Left(), 0u) << "draws left unused";
    // Covers the whole world of 160 by 418 cells, because the comparison above sees no further
    // than the block.
    EXPECT_EQ(Picture::MispaintedCells(*Screen, 0, 0, 160, 418), std::vector<std::string>{});
}

// The list in its stored order, not sorted: the order decides which flake the next step moves
// first, so tests compare it as it stands.
std::vector<std::pair<int, int>> FlakeCells(const TSnowScreen& Screen)
{
    std::vector<std::pair<int, int>> Cells;
    for (std::int32_t I = 0; I < Screen.FlakeCount; ++I)
        Cells.emplace_back(Screen.Flakes[static_cast<std::size_t>(I)].X, Screen.Flakes[static_cast<std::size_t>(I)].Y);
    return Cells;
}

} // namespace

// Below row ScreenHeight nothing is released, so the only draws are those of the slides.
TEST(Snowfall, OneStepFallsSlidesFreezesOrSettles)
{
    // A number is drawn only when both diagonals are open and nothing beside the flake decides.
    // Ground, ice or settled snow on one side sends it to the other; with both sides taken it goes
    // left without a draw. A surface beside is stricter and closes the diagonal under it, while
    // ground beside leaves that diagonal usable, as the last two cases show.
    const TStepCase Cases[] = {
        {"two spaces below: falls two rows",
         {"..*..", ".....", ".....", "#####"},
         {".....", ".....", "..*..", "#####"}, {}},
        {"one space below: falls one row",
         {"..*..", ".....", "..=..", "#####"},
         {".....", "..*..", "..=..", "#####"}, {}},
        {"flat ground: freezes",
         {".....", "..*..", "#####"},
         {".....", "..~..", "#####"}, {}},
        {"ice and ground below: freezes, so ice grows in layers",
         {"..*..", ".~~#.", "#####"},
         {"..~..", ".~~#.", "#####"}, {}},
        {"settled snow below: settles",
         {"..*..", ".#o#.", "#####"},
         {"..o..", ".#o#.", "#####"}, {}},
        {"snow below-left of ground: settles",
         {"..*..", ".o##.", "#####"},
         {"..o..", ".o##.", "#####"}, {}},
        {"surface beside, ground below: settles",
         {".=*..", ".###.", "#####"},
         {".=o..", ".###.", "#####"}, {}},
        {"surface below and on both sides: settles",
         {".=*=.", "..=..", "....."},
         {".=o=.", "..=..", "....."}, {}},
        {"both diagonals open, both sides space, draw 0: left",
         {"..*..", "..#..", "#####"},
         {".....", ".*#..", "#####"}, {0}},
        {"both diagonals open, both sides space, draw 1: right",
         {"..*..", "..#..", "#####"},
         {".....", "..#*.", "#####"}, {1}},
        {"right side ground: left",
         {"..*#.", "..#..", "#####"},
         {"...#.", ".*#..", "#####"}, {}},
        {"right side settled snow: left",
         {"..*o.", "..#..", "#####"},
         {"...o.", ".*#..", "#####"}, {}},
        {"left side ice: right",
         {".~*..", "..#..", "#####"},
         {".~...", "..#*.", "#####"}, {}},
        {"both sides taken: left",
         {".#*~.", "..#..", "#####"},
         {".#.~.", ".*#..", "#####"}, {}},
        {"ground beside does not stop the only open slide",
         {"..*#.", ".##..", "#####"},
         {"...#.", ".##*.", "#####"}, {}},
        {"surface beside closes its diagonal: no crossing of a slanted line",
         {"..*=.", "..=..", "....."},
         {"...=.", ".*=..", "....."}, {}},
    };
    // With the top at row 203, even a flake leaving the first row asks for a release below row
    // 200, which draws nothing. The blocks also end well above row 219, where flakes fall out at
    // elevation 0.
    for (const auto& Case : Cases)
        ExpectStep(Case, 20, 203);
}

// Here the blocks lie at row 100, where every release costs one draw. In the slide case the flake
// at (41, 101) takes 1 and goes right to (42, 102), then 0 orders the release of columns 40 to 42
// in row 100. Settling leaves the cell filled, so its empty answer list also proves that no
// release was tried.
TEST(Snowfall, VacatedAndFrozenCellsReleaseTheSettledSnowAbove)
{
    const TStepCase Cases[] = {
        {"a fall releases the three cells above",
         {".ooo.", "..*..", ".#.#.", ".#.#."},
         {".***.", ".....", ".#.#.", ".#*#."}, {1}},
        {"a slide draws its direction, then the release order",
         {"ooo..", ".*...", ".#...", "#####"},
         {"***..", ".....", ".#*..", "#####"}, {1, 0}},
        {"a freeze releases, and the released flake waits for the next step",
         {".o.", ".*.", "###"},
         {".*.", ".~.", "###"}, {1}},
        {"settling releases nothing",
         {".o.", "=*=", "###"},
         {".o.", "=o=", "###"}, {}},
    };
    for (const auto& Case : Cases)
        ExpectStep(Case, 40, 100);
}

// The same fall is run with both answers. The falling flake keeps entry 0 and ends at (42, 103);
// the three released ones are appended behind it, from column 41 to 43 for a draw of 1 and from 43
// to 41 for 0. The cell straight above comes second either way.
TEST(Snowfall, ReleaseOrderPutsTheRightHandFlakeLastForOne)
{
    for (const std::int32_t Draw : {0, 1}) {
        SCOPED_TRACE(Draw);
        auto Screen = Picture::MakeScreen();
        Picture::Draw(*Screen, 40, 100, {".ooo.", "..*..", ".#.#.", ".#.#."});
        TScriptedRandom Script{Draw};
        TRandom Random;
        TRandomGuard Guard(Random, Script);
        Screen->MoveFlakes(Random);
        const std::vector<std::pair<int, int>> RightLast{{42, 103}, {41, 100}, {42, 100}, {43, 100}};
        const std::vector<std::pair<int, int>> LeftLast{{42, 103}, {43, 100}, {42, 100}, {41, 100}};
        EXPECT_EQ(FlakeCells(*Screen), Draw == 1 ? RightLast : LeftLast);
        // Asked holds the bound of each draw, so this expects a single draw between 0 and 1 for
        // all three cells.
        EXPECT_EQ(Script.Asked, std::vector<std::int32_t>{2});
    }
}

// Calls the release directly, without a step. The vacated column is 10, so the three characters
// stand for columns 9 to 11. The draw is made before it is known whether there is snow to release:
// ground, surface and space above still use up one answer, and leaving that draw out would shift
// every later one.
TEST(Snowfall, ReleaseAboveTakesOnlySettledSnowAndOnlyDownToScreenHeight)
{
    const struct {
        const char* Name;
        int Row;            // the vacated row; the picture's first row is the one above it
        TRows Before;
        TRows After;
        std::vector<std::int32_t> Answers;
    } Cases[] = {
        {"flakes, ice and settled snow above", 11, {"*~o"}, {"*~*"}, {0}},
        {"ground, surface and space above", 11, {"#=."}, {"#=."}, {1}},
        {"row ScreenHeight still releases", 200, {"ooo"}, {"***"}, {1}},
        {"row ScreenHeight + 1 draws nothing", 201, {"ooo"}, {"ooo"}, {}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto Screen = Picture::MakeScreen();
        Picture::Draw(*Screen, 9, Case.Row - 1, Case.Before);
        const std::int32_t FlakesBefore = Screen->FlakeCount;
        TScriptedRandom Script(Case.Answers);
        TRandom Random;
        TRandomGuard Guard(Random, Script);
        Screen->ReleaseAbove(10, Case.Row, Random);
        EXPECT_EQ(Picture::ReadLike(*Screen, 9, Case.Row - 1, Case.After), Case.After);
        EXPECT_EQ(Script.Left(), 0u);
        EXPECT_TRUE(Picture::MispaintedCells(*Screen, 9, Case.Row - 1, 3, 1).empty());
        EXPECT_GE(Screen->FlakeCount, FlakesBefore);
    }
    // Row -1 holds no snow: releasing above row 0 only draws its number.
    auto Screen = Picture::MakeScreen();
    TScriptedRandom Script{1};
    TRandom Random;
    TRandomGuard Guard(Random, Script);
    // Row -1 lies outside the grid, so this also checks that the release copes with the world's
    // upper edge.
    Screen->ReleaseAbove(10, 0, Random);
    EXPECT_EQ(Screen->FlakeCount, 0);
    EXPECT_EQ(Script.Asked, std::vector<std::int32_t>{2});
}

TEST(Snowfall, EveryFlakeIsVisitedOnceAndARemovalMovesTheLastEntry)
{
    // Visits run from the last entry: the right flake falls, the middle one settles and the
    // right one takes its place, already visited; then the left one falls.
    auto Screen = Picture::MakeScreen();
    // The flakes enter the list from left to right, as entries 0 to 2 for columns 20, 22 and 24.
    Picture::Draw(*Screen, 20, 203, {"*.*.*", ".===.", ".....", "....."});
    TScriptedRandom Script{};
    TRandom Random;
    TRandomGuard Guard(Random, Script);
    Screen->MoveFlakes(Random);
    EXPECT_EQ(Picture::ReadLike(*Screen, 20, 203, {".....", ".===.", "*...*", "....."}),
              (TRows{"..o..", ".===.", "*...*", "....."}));
    // Entry 1 now holds the flake from column 24. Had it been visited again in its new place, it
    // would have gone on through the empty cells to row 207.
    EXPECT_EQ(FlakeCells(*Screen), (std::vector<std::pair<int, int>>{{20, 205}, {24, 205}}));
}

// A flake leaves the list when its new row reaches Elevation + 219. At elevation 0 a fall from row
// 217 to 219 is out, while at elevation 3 the limit is row 222 and the same fall stays in the
// list.
TEST(Snowfall, FlakesPastTheFallOutRowArePaintedBlackAndCounted)
{
    const struct {
        const char* Name;
        std::uint8_t Elevation;
        TRows Before;   // rows 215 to 221
        TRows After;
        std::int32_t Fallen;
    } Cases[] = {
        {"into row 218: stays below the view", 0,
         {".....", "..*..", ".....", ".....", ".....", ".....", "....."},
         {".....", ".....", ".....", "..*..", ".....", ".....", "....."}, 0},
        {"into row 219: falls out", 0,
         {".....", ".....", "*.*..", ".....", ".....", ".....", "....."},
         {".....", ".....", ".....", ".....", ".....", ".....", "....."}, 2},
        {"a slide into row 219 falls out too", 0,
         {".....", ".....", ".....", "..*..", "..#..", ".....", "....."},
         {".....", ".....", ".....", ".....", "..#..", ".....", "....."}, 1},
        {"the fall-out row follows the elevation", 3,
         {".....", ".....", "..*..", ".....", ".....", ".....", "....."},
         {".....", ".....", ".....", ".....", "..*..", ".....", "....."}, 0},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto Screen = Picture::MakeScreen();
        Screen->Elevation = Case.Elevation;
        Picture::Draw(*Screen, 20, 215, Case.Before);
        // The single answer is for the slide case, where both diagonals are open. The other cases
        // leave it unused, so the number of draws left is not checked here.
        TScriptedRandom Script{0};
        TRandom Random;
        TRandomGuard Guard(Random, Script);
        Screen->MoveFlakes(Random);
        EXPECT_EQ(Picture::ReadLike(*Screen, 20, 215, Case.After), Case.After);
        EXPECT_EQ(Screen->FallenCount, Case.Fallen);
        EXPECT_EQ(Picture::MispaintedCells(*Screen, 0, 0, 160, 418), std::vector<std::string>{});
    }
}

TEST(Snowfall, TheColourTravelsWithTheFlake)
{
    auto Screen = Picture::MakeScreen();
    // The flake starts at row 203 and can fall just one row, as the ground at row 205 stops it. In
    // the second step the surfaces on both sides of that ground make it settle instead of freeze,
    // so its colour must pass into the settled grid and its list entry must go.
    Picture::Draw(*Screen, 30, 203, {"...", "...", "=#="});
    Screen->AddFlake({31, 203}, 7);
    TScriptedRandom Script{};
    TRandom Random;
    TRandomGuard Guard(Random, Script);
    Screen->MoveFlakes(Random);
    EXPECT_EQ(Screen->Picture().Pixel(31, 204), ColorTable[7]);
    Screen->MoveFlakes(Random);
    EXPECT_EQ(Screen->SettledColor[31][204], 7);
    EXPECT_EQ(Screen->FlakeCount, 0);
    EXPECT_TRUE(Picture::MispaintedCells(*Screen, 0, 0, 160, 418).empty());
}

// The row looked at is the one at Elevation, here 5, over columns 1 to 158. Flakes and surfaces do
// not count, nor do the wall columns 0 and 159 or the rows just above and below.
TEST(Snowfall, TopReachedLooksAtSettledSnowGroundAndIceInTheInnerColumnsOfTheTopRow)
{
    const struct {
        int Column;
        int RowOffset;      // from Elevation
        const char* Cells;
        bool Reached;
    } Cases[] = {
        {1, 0, "o", true},      {158, 0, "#", true},   {80, 0, "~", true},
        {1, 0, "*=.*=", false}, {0, 0, "#", false},    {159, 0, "#", false},
        {80, 1, "o#~", false},  {80, -1, "o#~", false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Cells << " at " << Case.Column << ", row +" << Case.RowOffset);
        auto Screen = Picture::MakeScreen();
        Screen->Elevation = 5;
        Picture::Draw(*Screen, Case.Column, 5 + Case.RowOffset, {Case.Cells});
        EXPECT_EQ(Screen->TopReached(), Case.Reached);
    }
    auto Screen = Picture::MakeScreen();
    // A settled colour without snow in its cell, and in the wall columns at that, must not end the
    // match.
    Screen->SettledColor[0][0] = 255;
    Screen->SettledColor[159][0] = 255;
    EXPECT_FALSE(Screen->TopReached());
}

TEST(Snowfall, AddFlakeOverwritesTheCellAndKeepsItsSettledColour)
{
    auto Screen = Picture::MakeScreen();
    Picture::Draw(*Screen, 10, 10, {"=#*o~"});
    // Columns 10 to 14 held surface, ground, a flake, settled snow and ice. The '@' expected below
    // is a flake in a cell that still has a settled colour.
    for (int X = 10; X < 15; ++X)
        Screen->AddFlake({X, 10}, 255);
    EXPECT_EQ(Picture::Read(*Screen, 10, 10, 5, 1), TRows{"***@*"});
    // One flake came from the picture and five were added. The one dropped on an existing flake
    // gets its own entry, so two entries may share a cell.
    EXPECT_EQ(Screen->FlakeCount, 6);
    EXPECT_EQ(Screen->SettledColor[13][10], 255);
}

TEST(Snowfall, FlakesStayInTheInnerColumnsOfTheWorld)
{
    auto Screen = Picture::MakeScreen();
    // Flakes are accepted in columns 1 to 158 and rows 0 to 417. The last point has the extreme
    // integers, so the range has to be checked before the coordinates are narrowed or used as an
    // index.
    for (const TPoint Point : std::vector<TPoint>{{0, 5}, {159, 5}, {-1, 5}, {5, -1}, {5, 418}, {INT_MIN, INT_MAX}})
        Screen->AddFlake(Point, 255);
    EXPECT_EQ(Screen->FlakeCount, 0);
    EXPECT_EQ(Picture::Read(*Screen, 0, 5, 3, 1), TRows{"..."});

    // With no wall drawn, a wall column is still closed to snow: the flake slides away from it.
    ExpectStep({"the left wall column is closed", {".*...", ".#...", "#####"}, {".....", ".#*..", "#####"}, {}}, 0, 203);
    // The block starts at column 155, which puts the flake in column 158 and the wall in column
    // 159. The answer list is empty: a closed column leaves one way to go, so no number is drawn.
    ExpectStep({"the right wall column is closed", {"...*.", "...#.", "#####"}, {".....", "..*#.", "#####"}, {}}, 155, 203);
}

// The cells below the world's last row are ground, and settled colours exist for every row.
TEST(Snowfall, SnowComesToRestOnTheWorldsLastRow)
{
    const TStepCase Cases[] = {
        {"falls one row, onto the ground below the world", {".....", "..*..", "....."}, {".....", ".....", "..*.."}, {}},
        {"freezes on the last row", {".....", ".....", "..*.."}, {".....", ".....", "..~.."}, {}},
        {"settles on the last row", {".....", ".....", ".=*.."}, {".....", ".....", ".=o.."}, {}},
    };
    // Row 415 as the top makes the third row 417, the world's last. Elevation 199 is needed
    // because it moves the fall-out row to 199 + 219 = 418; at a lower elevation the flakes would
    // drop out before they came to rest.
    for (const auto& Case : Cases)
        ExpectStep(Case, 20, 415, 199);

    auto Screen = Picture::MakeScreen();
    Screen->Elevation = 199;
    Picture::Draw(*Screen, 20, 405, {"=*=", "###"});
    TRandom Random;
    Screen->MoveFlakes(Random);
    EXPECT_EQ(Picture::Read(*Screen, 20, 405, 3, 2), (TRows{"=o=", "###"}));
    EXPECT_EQ(Screen->SettledColor[21][405], 255);
    // The ground row under the world must survive a step, since flakes on row 417 rest on it.
    for (int X = 0; X < 160; ++X)
        ASSERT_EQ(Screen->Pixels[X][418], TPixelType::ground);
}

// A full list must neither lose nor duplicate snow.
TEST(Snowfall, AFullListTakesNoFlakeAndLeavesSnowSettled)
{
    auto Screen = Picture::MakeScreen();
    // All the flakes go into one cell, which is enough to fill the list because entries may share
    // a cell.
    for (int I = 0; I < TSnowScreen::MaxFlakes; ++I)
        Screen->AddFlake({5, 300}, 255);
    ASSERT_EQ(Screen->FlakeCount, 40001);
    Picture::Draw(*Screen, 9, 10, {"ooo", "..."});

    Screen->AddFlake({10, 11}, 255);
    EXPECT_EQ(Screen->FlakeCount, 40001);
    // The refused flake must leave its cell as space too; a painted cell without a list entry
    // would hang there and never move.
    EXPECT_EQ(Picture::Read(*Screen, 9, 10, 3, 2), (TRows{"ooo", "..."}));

    // Both answers are 1, so the left cell comes first in the release order.
    TScriptedRandom Script{1, 1};
    TRandom Random;
    TRandomGuard Guard(Random, Script);
    Screen->ReleaseAbove(10, 11, Random);
    EXPECT_EQ(Picture::Read(*Screen, 9, 10, 3, 2), (TRows{"ooo", "..."}));

    // One free place: the first of the three in release order becomes a flake, the rest stay.
    Screen->FlakeCount = 40000;
    // Lowering the count by hand dropped the last entry, one of the many in cell (5, 300). The
    // release then has room for one flake: column 9 takes it, and columns 10 and 11 must remain
    // settled snow rather than vanish.
    Screen->ReleaseAbove(10, 11, Random);
    EXPECT_EQ(Picture::Read(*Screen, 9, 10, 3, 2), (TRows{"*oo", "..."}));
    EXPECT_EQ(Screen->FlakeCount, 40001);
    // The new flake went into the last valid index, 40000, and not past the end.
    EXPECT_EQ(Screen->Flakes[40000].X, 9);
}
