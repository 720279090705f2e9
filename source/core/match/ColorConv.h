#pragma once
// Hue, lightness and saturation to red, green and blue, in integer arithmetic, and the table of
// the rainbow flake colours made from it when the program is compiled.

#include <array>
#include <cstdint>

#include "core/platform/Bitmap.h"

struct THSL {
    std::int32_t H;   // 0..255; 0 red, 85 green, 170 blue
    std::int32_t L;   // 0..255; 128 the pure colours
    std::int32_t S;   // 0..255; 0 grey
};

struct TColorTriple {
    std::uint8_t Blue;
    std::uint8_t Green;
    std::uint8_t Red;
};

namespace ColorConvDetail {

// The value of one channel from its hue argument T (0..256 after folding). The rising ramp covers
// 0..42, the falling one is measured from 170 so that it reaches T1 exactly at 170.
constexpr std::int32_t ChannelValue(std::int32_t T, std::int32_t T1, std::int32_t T2, std::int32_t D)
{
    if (T < 0)
        T += 256;
    if (T > 256)   // 256 itself stays: the red argument of hue 171 is not folded to 0
        T -= 256;

    std::int32_t Value;
    if (T < 43)
        Value = T1 + ((D * T) >> 8);
    else if (T < 128)
        Value = T2;
    else if (T < 171)
        Value = T1 + (((170 - T) * D) >> 8);
    else
        Value = T1;
    return Value > 255 ? 255 : Value;
}

} // namespace ColorConvDetail

constexpr THSL MakeHSL(std::uint8_t Hue, std::uint8_t Lightness, std::uint8_t Saturation)
{
    return THSL{Hue, Lightness, Saturation};
}

constexpr TColorTriple HSLToRGB(const THSL& HSL)
{
    // Only the low byte of each field counts, so every product below fits in 32 bits and every
    // shifted value is non-negative (T2 >= L, hence D >= 0).
    const std::int32_t H = HSL.H & 0xFF;
    const std::int32_t L = HSL.L & 0xFF;
    const std::int32_t S = HSL.S & 0xFF;

    if (S == 0) {
        const auto Grey = static_cast<std::uint8_t>(L);
        return TColorTriple{Grey, Grey, Grey};
    }

    const std::int32_t T2 = L < 128 ? (L * (S + 256)) >> 8 : L + S - ((L * S) >> 8);
    const std::int32_t T1 = 2 * L - T2;
    const std::int32_t D = (T2 - T1) * 6;

    TColorTriple Result{};
    Result.Red = static_cast<std::uint8_t>(ColorConvDetail::ChannelValue(H + 85, T1, T2, D));
    Result.Green = static_cast<std::uint8_t>(ColorConvDetail::ChannelValue(H, T1, T2, D));
    Result.Blue = static_cast<std::uint8_t>(ColorConvDetail::ChannelValue(H - 85, T1, T2, D));
    return Result;
}

constexpr TColor RGBToColor(std::int32_t Red, std::int32_t Green, std::int32_t Blue)
{
    // Unmasked, as callers pass bytes; unsigned arithmetic keeps any other input defined (mod 2^32).
    return static_cast<TColor>(Red) + static_cast<TColor>(Green) * 256u + static_cast<TColor>(Blue) * 65536u;
}

constexpr TColor TripleToColor(const TColorTriple& Triple)
{
    return RGBToColor(Triple.Red, Triple.Green, Triple.Blue);
}

// Table[k] is the colour of hue k at lightness 128 and saturation 255, for k = 1..254; entry 0
// is unused and 0.
constexpr std::array<TColor, 255> MakeColorTable()
{
    std::array<TColor, 255> Table{};
    for (int K = 1; K <= 254; ++K)
        Table[static_cast<std::size_t>(K)] = TripleToColor(HSLToRGB(MakeHSL(static_cast<std::uint8_t>(K), 128, 255)));
    return Table;
}
