// The pads' codes and names.
#include <gtest/gtest.h>

#include "core/settings/PadCodes.h"

// Tested inputs of pads 1 and 2 give nonzero codes, other pads give 0, and a code outside the
// pads' has no name.
TEST(PadCodes, OnlyPadsOneAndTwoHaveCodes)
{
    EXPECT_EQ(PadCode(1, TPadInput::Up), 136);
    EXPECT_EQ(PadCode(2, TPadInput::Y), 158);
    EXPECT_EQ(PadCode(0, TPadInput::A), 0);
    EXPECT_EQ(PadCode(3, TPadInput::A), 0);
    EXPECT_STREQ(PadCodeName(PadCode(2, TPadInput::Left)), "Pad 2 Left");
    EXPECT_EQ(PadCodeName(65), nullptr);
}
