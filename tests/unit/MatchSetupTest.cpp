#include <gtest/gtest.h>

#include <string>

#include "core/match/MatchSetup.h"

namespace {

std::string Encoded(const TMatchSetup& Setup, TGameSpeedField Speed)
{
    TByteWriter Out;
    PutMatchSetup(Out, Setup, Speed);
    return Out.Bytes;
}

} // namespace

// The replay file and the network lay the set-up out differently only in the tick length's
// width: files and peers of before must read as they did.
TEST(MatchSetup, TheTwoLayoutsDifferOnlyInTheWidthOfTheTickLength)
{
    const TMatchSetup Setup{45, TMatchSettings{0x1234, 9, false, true}};
    EXPECT_EQ(Encoded(Setup, TGameSpeedField::OneByte), std::string("\x2d\x34\x12\x09\x00\x01", 6));
    EXPECT_EQ(Encoded(Setup, TGameSpeedField::TwoBytes), std::string("\x2d\x00\x34\x12\x09\x00\x01", 7));
    for (const TGameSpeedField Speed : {TGameSpeedField::OneByte, TGameSpeedField::TwoBytes}) {
        const std::string Bytes = Encoded(Setup, Speed);
        TByteReader In(Bytes.data(), Bytes.size());
        EXPECT_EQ(GetMatchSetup(In, Speed), Setup);
        EXPECT_TRUE(In.Good());
    }
}

// A tick length out of range (the settings keep one as they were handed it) is written as the
// nearer end, so that the reader, which refuses it, never sees it.
TEST(MatchSetup, ATickLengthOutOfRangeIsWrittenAtTheNearerEnd)
{
    const struct {
        std::uint32_t GameSpeed;
        std::uint32_t Written;
    } Cases[] = {{0, MinGameSpeed}, {61, MaxGameSpeed}, {256 + 30, MaxGameSpeed}, {0xFFFFFFFFu, MaxGameSpeed}};
    for (const auto& Case : Cases) {
        TMatchSetup Setup;
        Setup.GameSpeed = Case.GameSpeed;
        const std::string Bytes = Encoded(Setup, TGameSpeedField::TwoBytes);
        TByteReader In(Bytes.data(), Bytes.size());
        EXPECT_EQ(GetMatchSetup(In, TGameSpeedField::TwoBytes).GameSpeed, Case.Written) << Case.GameSpeed;
        EXPECT_TRUE(In.Good()) << Case.GameSpeed;
    }
}
