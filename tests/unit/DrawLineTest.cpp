// DrawLine's cells against an exact reading of its rounding: t = k / Steps rounded to a double,
// the integer difference times that double taken exactly, rounded to nearest with ties to even.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "core/match/SnowScreenUnit.h"
#include "TestSupport.h"

namespace {

// A 64-bit mantissa holds a difference below 2^11 times a double's 53-bit mantissa without
// loss, so the long double product is exact, and rint rounds it in the default mode: to
// nearest, ties to even.
constexpr bool ExactLongDouble = std::numeric_limits<long double>::digits >= 64;

std::int32_t Rounded(std::int32_t Difference, double T)
{
    return static_cast<std::int32_t>(std::rintl(static_cast<long double>(Difference) * static_cast<long double>(T)));
}

struct TLineCheck {
    std::int64_t Lines = 0;
    std::int32_t Failures = 0;
    std::ostringstream First;
};

// Draws the line from P1 by (DX, DY) on a clean grid and compares its cells with the exact
// ones; the grid is clean again afterwards.
void CheckLine(std::unique_ptr<TSnowScreen>& Screen, TPoint P1, std::int32_t DX, std::int32_t DY, TLineCheck& Check)
{
    const std::int32_t Steps = std::max(std::abs(DX), std::abs(DY));
    Screen->DrawLine(P1, {P1.X + DX, P1.Y + DY}, TPixelType::surface);
    bool Agrees = true;
    for (std::int32_t K = 0; K <= Steps; ++K) {
        const double T = static_cast<double>(K) / static_cast<double>(Steps);
        const std::int32_t X = P1.X + Rounded(DX, T);
        const std::int32_t Y = P1.Y + Rounded(DY, T);
        // The line sets Steps + 1 cells, and these Steps + 1 are distinct (one per step along
        // the longer axis): when every one of them is set, the line set no other.
        if (Screen->Pixels[X][Y] != TPixelType::surface && Agrees) {
            Agrees = false;
            if (Check.Failures++ < 8)
                Check.First << "(" << P1.X << "," << P1.Y << ")->(" << P1.X + DX << "," << P1.Y + DY
                            << "): k = " << K << " should set (" << X << "," << Y << ")\n";
        }
        Screen->Pixels[X][Y] = TPixelType::space;
    }
    ++Check.Lines;
    if (!Agrees)
        Screen = Picture::MakeScreen();
}

} // namespace

TEST(DrawLine, RoundsTheExactProductWhereTheDoubleProductLooksLikeAHalf)
{
    // At k = 1, -49 times 1/98 as a double is -1/2 + 23 * 2^-59, so y stays 49; the double
    // product is -1/2 + 2^-54, and its distance from its floor -1 rounds to exactly 1/2.
    auto Screen = Picture::MakeScreen();
    Screen->DrawLine({0, 49}, {98, 0}, TPixelType::surface);
    EXPECT_EQ(Screen->Pixels[1][49], TPixelType::surface);
    EXPECT_EQ(Screen->Pixels[1][48], TPixelType::space);
    EXPECT_TRUE(Picture::MispaintedCells(*Screen, 0, 0, 100, 50).empty());
}

TEST(DrawLine, EveryLineThatFitsTheWorldSetsTheCellsOfItsExactProducts)
{
    if (!ExactLongDouble)
        GTEST_SKIP() << "long double has no 64-bit mantissa here, so the reference is not exact";
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    auto Screen = Picture::MakeScreen();
    TLineCheck Check;
    const std::int32_t Right = TSnowScreen::GridWidth - 1;
    const std::int32_t Bottom = TSnowScreen::GridHeight - 1;
    for (std::int32_t DX = -Right; DX <= Right; ++DX)
        for (std::int32_t DY = -Bottom; DY <= Bottom; ++DY)
            if (DX != 0 || DY != 0)
                CheckLine(Screen, {DX < 0 ? Right : 0, DY < 0 ? Bottom : 0}, DX, DY, Check);
    EXPECT_EQ(Check.Failures, 0) << Check.First.str();
    EXPECT_EQ(Check.Lines, 319 * 835 - 1);
}
