#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <utility>

#include "core/match/ColorConv.h"
#include "core/match/SnowScreenUnit.h"

namespace {

struct THSLCase {
    std::int32_t H, L, S;
    int Red, Green, Blue;
};

// Examples of the rainbow at lightness 128 and saturation 255, then the other branches.
const THSLCase HSLCases[] = {
    {1, 128, 255, 255, 6, 0},
    {42, 128, 255, 255, 252, 0},
    {43, 128, 255, 252, 255, 0},
    {85, 128, 255, 0, 255, 0},
    {128, 128, 255, 0, 252, 255},
    {170, 128, 255, 0, 0, 255},
    {171, 128, 255, 0, 0, 255},   // red argument 256 is not folded to 0
    {213, 128, 255, 252, 0, 252},
    {254, 128, 255, 255, 0, 6},
    {0, 128, 255, 255, 0, 0},
    {123, 99, 0, 99, 99, 99},     // no saturation: grey whatever the hue
    {0, 64, 255, 127, 1, 1},      // lightness below 128
    {85, 200, 128, 172, 228, 172},
    {255, 255, 255, 255, 254, 254}, // T2 = 256 clamps to 255
    {256 + 85, 256 + 128, 256 + 255, 0, 255, 0}, // only the low byte of each field counts
};

} // namespace

TEST(ColorConv, HSLToRGBExamples)
{
    for (const THSLCase& Case : HSLCases) {
        const THSL HSL{Case.H, Case.L, Case.S};
        const TColorTriple RGB = HSLToRGB(HSL);
        EXPECT_EQ((std::array<int, 3>{RGB.Red, RGB.Green, RGB.Blue}),
                  (std::array<int, 3>{Case.Red, Case.Green, Case.Blue}))
            << "H " << Case.H << " L " << Case.L << " S " << Case.S;
    }
}

TEST(ColorConv, MakeHSLTakesHueLightnessSaturation)
{
    const THSL HSL = MakeHSL(200, 10, 255);
    EXPECT_EQ(HSL.H, 200);
    EXPECT_EQ(HSL.L, 10);
    EXPECT_EQ(HSL.S, 255);
}

TEST(ColorConv, ColourValueHasRedInTheLowByte)
{
    EXPECT_EQ(RGBToColor(0x12, 0x34, 0x56), 0x563412u);
    EXPECT_EQ(TripleToColor(TColorTriple{/*Blue*/ 3, /*Green*/ 2, /*Red*/ 1}), 0x030201u);
}

TEST(ColorConv, TheColourTableHoldsIndices1To254)
{
    static_assert(ColorTable[85] == 0x00FF00, "the table is made when the program is compiled");
    EXPECT_EQ(ColorTable[0], 0u);
    const std::pair<int, TColor> Examples[] = {
        {1, 0x0006FF}, {42, 0x00FCFF}, {43, 0x00FFFC}, {85, 0x00FF00}, {128, 0xFFFC00},
        {170, 0xFF0000}, {171, 0xFF0000}, {213, 0xFC00FC}, {254, 0x0600FF},
    };
    for (const auto& [K, Color] : Examples)
        EXPECT_EQ(ColorTable[static_cast<std::size_t>(K)], Color) << "entry " << K;

    // Every entry is fully saturated: one channel at zero and no byte above the colour value.
    std::set<TColor> Distinct;
    for (std::size_t K = 1; K <= 254; ++K) {
        const TColor C = ColorTable[K];
        EXPECT_EQ(C >> 24, 0u) << "entry " << K;
        EXPECT_TRUE((C & 0xFFu) == 0 || ((C >> 8) & 0xFFu) == 0 || ((C >> 16) & 0xFFu) == 0) << "entry " << K;
        Distinct.insert(C);
    }
    EXPECT_EQ(Distinct.size(), 253u);   // 170 and 171 are both pure blue
}
