/*
 * Checks the falling-snow world, TSnowScreen, through its cells, its picture and its counters. A
 * newly built screen has its picture but no cells until Reset, so the tests either build one bare
 * to see that state or take a ready one from Picture::MakeScreen. Most write through SetPixel or
 * DrawLine and then compare the whole set of cells of a kind, so a stray cell fails as surely as a
 * lacking one. PaintRows is held against StoredPixel, the colour of one cell at a time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "core/match/SnowScreenUnit.h"
#include "TestSupport.h"

namespace {

using TCells = std::set<std::pair<int, int>>;

// Every cell of the given kind in the world.
TCells CellsOfKind(const TSnowScreen& Screen, TPixelType Kind)
{
    // The scan stops at GridHeight, so the two ground rows below the world are not in the result.
    // The screen needs its cells already, because Pixels has no columns before Reset.
    TCells Cells;
    for (int X = 0; X < TSnowScreen::GridWidth; ++X)
        for (int Y = 0; Y < TSnowScreen::GridHeight; ++Y)
            if (Screen.Pixels[X][Y] == Kind)
                Cells.insert({X, Y});
    return Cells;
}

} // namespace

TEST(Playfield, NewPlayfieldHasItsSizesAndColours)
{
    const auto Screen = std::make_unique<TSnowScreen>();
    EXPECT_EQ(Screen->ScreenWidth, 160);
    EXPECT_EQ(Screen->ScreenHeight, 200);
    EXPECT_EQ(Screen->ExtraRows, 17);
    EXPECT_EQ(Screen->SpaceColor, 0u);
    EXPECT_EQ(Screen->SnowColor, 0xFFFFFFu);
    EXPECT_EQ(Screen->SurfaceColor, RGBColor(255, 0, 0));
    EXPECT_EQ(Screen->IceColor, RGBColor(14, 153, 255));
    // One pixel per cell: the window enlarges the picture to the scale.
    EXPECT_EQ(Screen->Picture().Width(), 160);
    EXPECT_EQ(Screen->Picture().Height(), 418);
    EXPECT_EQ(Screen->FlakeCount, 0);
    // The cell grid is still empty here although the picture already has its full size; Reset
    // brings the 160 columns.
    EXPECT_EQ(Screen->Pixels.Columns(), 0);
    EXPECT_FALSE(Screen->TopReached());
}

TEST(Playfield, CellOperationsBeforeResetTouchNothing)
{
    auto Screen = std::make_unique<TSnowScreen>();
    // The coordinates would all be valid after Reset, so only the lack of cells can stop these
    // calls. The line from (0,0) to (10,10) also passes through (5,5), so the one pixel read at
    // the end speaks for SetPixel, DrawLine and AddFlake together.
    Screen->SetPixel(5, 5, TPixelType::ground, 0);
    Screen->DrawLine({0, 0}, {10, 10}, TPixelType::surface);
    Screen->AddFlake({5, 5}, 255);
    TRandom Random;
    Screen->ReleaseAbove(5, 6, Random);
    Screen->MoveFlakes(Random);
    EXPECT_EQ(Screen->FlakeCount, 0);
    EXPECT_EQ(Screen->Picture().Pixel(5, 5), 0u);
}

TEST(Playfield, ResetGivesAnEmptyWorldAndCentresTheCursor)
{
    for (const int XOffset : {0, 160}) {
        SCOPED_TRACE(XOffset);
        auto Screen = Picture::MakeScreen();
        Screen->XOffset = static_cast<std::int16_t>(XOffset);
        // Everything checked below is first moved off its reset value where the test can set it,
        // so a field that Reset skipped would show. XOffset is the exception: it must survive,
        // since the cursor is placed from it.
        Picture::Draw(*Screen, 10, 10, {"o*#=~"});
        Screen->Elevation = 7;
        Screen->FallenCount = 3;
        Screen->Drawing = Screen->Erasing = true;
        Screen->DX = 3;
        Screen->DY = -3;
        Screen->CursorX = Screen->CursorY = 99;

        Screen->Reset();

        // Half of the 160 columns past the offset: 80 for offset 0, 240 for offset 160.
        EXPECT_EQ(Screen->CursorX, XOffset + 80);
        EXPECT_EQ(Screen->CursorY, 50);
        EXPECT_EQ(Screen->FlakeCount, 0);
        EXPECT_EQ(Screen->Elevation, 0);
        EXPECT_EQ(Screen->FallenCount, 0);
        EXPECT_FALSE(Screen->Drawing);
        EXPECT_FALSE(Screen->Erasing);
        EXPECT_EQ(Screen->DX, 0);
        EXPECT_EQ(Screen->DY, 0);
        EXPECT_EQ(Screen->Pixels.Columns(), 160);
        EXPECT_EQ(CellsOfKind(*Screen, TPixelType::space).size(), 160u * 418u);
        for (const std::uint8_t Color : Screen->SettledColor.Cells)
            ASSERT_EQ(Color, 0);
        // The two rows below the world are ground in every column.
        for (int X = 0; X < 160; ++X) {
            // Read directly, because CellsOfKind does not reach these rows.
            ASSERT_EQ(Screen->Pixels[X][418], TPixelType::ground);
            ASSERT_EQ(Screen->Pixels[X][419], TPixelType::ground);
        }
    }
}

TEST(Playfield, SetPixelPaintsExactlyTheCellsPixelInTheKindsColour)
{
    const struct {
        TPixelType Kind;
        std::uint8_t ColorIndex;
        TColor Color;
    } Cases[] = {
        {TPixelType::snow, 255, 0xFFFFFF},
        {TPixelType::snow, 1, ColorTable[1]},
        {TPixelType::snow, 254, ColorTable[254]},
        {TPixelType::surface, 0, RGBColor(255, 0, 0)},
        {TPixelType::ground, 0, RGBColor(255, 0, 0)},
        {TPixelType::ice, 0, RGBColor(14, 153, 255)},
        {TPixelType::ice, 7, RGBColor(14, 153, 255)},   // the index only matters for snow
        {TPixelType::space, 0, 0},
    };
    for (const auto& Case : Cases) {
        // Packs both values into one number, as an index stays below 1000: space, which is 3, with
        // index 0 reads 3000.
        SCOPED_TRACE(static_cast<int>(Case.Kind) * 1000 + Case.ColorIndex);
        auto Screen = Picture::MakeScreen();
        const TColor Around = Screen->SpaceColor;
        Screen->SetPixel(5, 7, Case.Kind, Case.ColorIndex);
        EXPECT_EQ(Screen->Pixels[5][7], Case.Kind);
        const TBitmap Shown = Screen->Picture();
        // The block of 5 by 5 around the cell catches paint that spills onto a neighbour.
        for (int Y = 5; Y <= 9; ++Y)
            for (int X = 3; X <= 7; ++X)
                ASSERT_EQ(Shown.Pixel(X, Y), X == 5 && Y == 7 ? Case.Color : Around) << X << "," << Y;
        EXPECT_EQ(CellsOfKind(*Screen, TPixelType::space).size(), Case.Kind == TPixelType::space ? 160u * 418 : 160u * 418 - 1);
        // Even snow set with an index leaves the settled colour at 0 and counts as no flake;
        // SetPixel changes only the cell and what is shown.
        EXPECT_EQ(Screen->SettledColor[5][7], 0);
        EXPECT_EQ(Screen->FlakeCount, 0);
    }
}

TEST(Playfield, SetPixelOutsideTheWorldChangesNothing)
{
    auto Screen = Picture::MakeScreen();
    // Rows 418 and 419 exist in storage, so a check against the storage's size alone would let the
    // ground there be overwritten. The other points lie one step past an edge or at the ends of
    // the 16-bit range.
    for (const auto& [X, Y] : std::vector<std::pair<int, int>>{{-1, 0}, {160, 0}, {0, -1}, {0, 418}, {159, 419}, {-32768, 32767}}) {
        // Both kinds are needed: space landing on a wrong cell of an empty world would go
        // unnoticed, while ice would show.
        Screen->SetPixel(static_cast<std::int16_t>(X), static_cast<std::int16_t>(Y), TPixelType::space, 0);
        Screen->SetPixel(static_cast<std::int16_t>(X), static_cast<std::int16_t>(Y), TPixelType::ice, 0);
    }
    EXPECT_EQ(CellsOfKind(*Screen, TPixelType::space).size(), 160u * 418u);
    EXPECT_EQ(Screen->Pixels[0][418], TPixelType::ground);
    EXPECT_EQ(Screen->Pixels[159][419], TPixelType::ground);
    const TBitmap Shown = Screen->Picture();
    for (int Y = 0; Y < Shown.Height(); ++Y)
        for (int X = 0; X < Shown.Width(); ++X)
            ASSERT_EQ(Shown.Pixel(X, Y), 0u);
}

// The painter that frames use against the cell-by-cell colour, on a world of mixed kinds, stray
// kind bytes and colour indices, for row ranges that reach over both ends of the world and
// column counts past its width, before and after Reset.
TEST(Playfield, PaintedRowsShowEveryCellsColour)
{
    // The fixed seed gives the same world on every run, so a failure can be repeated.
    std::mt19937 Choose(2718);
    auto Screen = std::make_unique<TSnowScreen>();
    const auto Check = [&](const char* When) {
        SCOPED_TRACE(When);
        // With 8 rows, a start at 410 ends exactly on the last row, 417, and 411 reaches one row
        // past it; -20 and 500 lie wholly outside.
        for (const int FirstRow : {-20, -3, 0, 1, 7, 200, 409, 410, 411, 417, 418, 500})
            for (const int Rows : {0, 1, 8, 9, 30})
                for (const int Columns : {-1, 0, 1, 159, 160, 999}) {
                    const int Painted = std::clamp(Columns, 0, 160);
                    constexpr std::ptrdiff_t Stride = 170;
                    // The buffer has room to spare on purpose: 10 columns beyond the 160 and one
                    // row beyond the largest count of 30. The filler there must survive, which
                    // shows that PaintRows keeps within its rows and columns.
                    std::vector<std::uint32_t> Into(static_cast<std::size_t>(Stride) * 31, 0x5A5A5A5Au);
                    Screen->PaintRows(FirstRow, Rows, Columns, Into.data(), Stride);
                    // Runs one row past the request, into the filler.
                    for (int K = 0; K <= Rows; ++K)
                        for (int X = 0; X < Stride; ++X) {
                            const bool Inside = K < Rows && X < Painted;
                            // Rows off the world are still painted, in the space colour, so only
                            // the row and column counts decide what is written.
                            const std::uint32_t Expected = Inside ? Screen->StoredPixel(X, FirstRow + K) : 0x5A5A5A5Au;
                            ASSERT_EQ(Into[static_cast<std::size_t>(K * Stride + X)], Expected)
                                << "row " << FirstRow << "+" << K << " of " << Rows << ", column " << X << " of " << Columns;
                        }
                }
    };
    Check("before Reset");
    Screen->Reset();
    for (std::size_t At = 0; At < Screen->Pixels.Cells.size(); ++At) {
        // Mostly space, as in a view, so that whole runs of space occur beside mixed ones.
        const unsigned Pick = Choose() % 16;
        // Picks 0 to 8 give space; 9 to 14 give 4, 0, 1, 2, 3, 4, so each of the values 0 to 4
        // occurs; 15 gives any byte, including ones that name no kind.
        Screen->Pixels.Cells[At] = static_cast<TPixelType>(Pick < 9 ? 3 : Pick < 15 ? Pick % 5 : Choose() % 256);
        Screen->ShownColor[At] = static_cast<std::uint8_t>(Choose() % 256);
    }
    Check("after Reset");
    EXPECT_EQ(Screen->StoredPixel(3, 500), TBitmap::ToStored(Screen->SpaceColor));
}

TEST(Playfield, DrawLineSetsTheCellsOfTheRoundedLine)
{
    // The longer extent sets the number of steps, and the rounded offset from P1 is added to P1,
    // with ties going to the even number. From (5,5) to (3,4) the middle offset is -0.5, which
    // becomes 0 and leaves Y at 5; rounding the position 4.5 itself would give 4.
    const struct {
        TPoint P1;
        TPoint P2;
        TCells Cells;
    } Cases[] = {
        {{7, 7}, {7, 7}, {{7, 7}}},
        {{0, 0}, {2, 1}, {{0, 0}, {1, 0}, {2, 1}}},   // 0.5 goes to 0
        {{2, 1}, {0, 0}, {{2, 1}, {1, 1}, {0, 0}}},   // the direction changes the cells
        {{5, 5}, {3, 4}, {{5, 5}, {4, 5}, {3, 4}}},   // -0.5 goes to 0
        // 1.5 goes to 2; at k = 5, 3 * (5/6 as a double) is a little above 2.5.
        {{0, 0}, {6, 3}, {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}}},
        // 5 * t lands on a half in double arithmetic at k = 1, 3, 7, 9, but exactly it lies
        // above (0.1, 0.9 are above as doubles) or below (0.3, 0.7): no tie.
        {{0, 0}, {10, 5}, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}, {8, 4}, {9, 5}, {10, 5}}},
        {{3, 9}, {3, 5}, {{3, 9}, {3, 8}, {3, 7}, {3, 6}, {3, 5}}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "(" << Case.P1.X << "," << Case.P1.Y << ")->(" << Case.P2.X << ","
                                        << Case.P2.Y << ")");
        auto Screen = Picture::MakeScreen();
        Screen->DrawLine(Case.P1, Case.P2, TPixelType::surface);
        EXPECT_EQ(CellsOfKind(*Screen, TPixelType::surface), Case.Cells);
        EXPECT_TRUE(Picture::MispaintedCells(*Screen, 0, 0, 20, 20).empty());
    }
}

TEST(Playfield, DrawLineAlongARowAndPastTheWorldsEdge)
{
    auto Screen = Picture::MakeScreen();
    // Both ends belong to the line, which makes 79 cells.
    Screen->DrawLine({0, 199}, {78, 199}, TPixelType::ground);
    TCells Row;
    for (int X = 0; X <= 78; ++X)
        Row.insert({X, 199});
    EXPECT_EQ(CellsOfKind(*Screen, TPixelType::ground), Row);

    // Cells off the world are skipped, and far-off points never wrap round onto the world.
    Screen = Picture::MakeScreen();
    Screen->DrawLine({-2, 5}, {2, 5}, TPixelType::ice);
    // Cut to 16 bits, 65536 + 3 would become 3 and paint (3,9); the next line, from the lowest
    // int, would start at (0,0). The expected set holds only the three cells of the first line, so
    // either wrap fails.
    Screen->DrawLine({65536 + 3, 9}, {65536 + 3, 9}, TPixelType::ice);
    Screen->DrawLine({-2147483647 - 1, 0}, {-2147483647 - 1 + 4, 4}, TPixelType::ice);
    EXPECT_EQ(CellsOfKind(*Screen, TPixelType::ice), (TCells{{0, 5}, {1, 5}, {2, 5}}));
}
