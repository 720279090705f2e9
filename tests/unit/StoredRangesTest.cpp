// The start brings a stored game speed and elevation rate into range as the Options dialog's
// controls would: the speed through the scroll bar's positions, the rate through the box's minimum.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/StoredRanges.h"

TEST(StoredRanges, GameSpeedLandsOnTheScrollBar)
{
    const struct {
        std::uint32_t Stored, Speed;
    } Cases[] = {
        {1, 1}, {30, 30}, {60, 60}, {61, 60}, {100, 60}, {0, 1},
        // 60 - the interval wraps in 32 bits: up to 2^31 + 60 to a negative position (the slow
        // end), above that to a large one (the fast end), as a negative number in the file does.
        {static_cast<std::uint32_t>(-5), 1}, {0x7FFFFFFFu, 60}, {0x80000000u, 60}, {0x8000003Cu, 60},
        {0x8000003Du, 1}, {0xFFFFFFFFu, 1},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(GameSpeedInRange(Case.Stored), Case.Speed) << Case.Stored;
}

TEST(StoredRanges, ElevationRateIsAtLeastOne)
{
    EXPECT_EQ(ElevationRateInRange(-32768), 1);
    EXPECT_EQ(ElevationRateInRange(0), 1);
    EXPECT_EQ(ElevationRateInRange(1), 1);
    EXPECT_EQ(ElevationRateInRange(80), 80);
    EXPECT_EQ(ElevationRateInRange(32767), 32767);
}
