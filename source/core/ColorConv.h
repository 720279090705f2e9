#pragma once
// Hue, lightness and saturation to red, green and blue, in integer arithmetic.

#include <array>
#include <cstdint>

#include "core/Bitmap.h"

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

THSL MakeHSL(std::uint8_t Hue, std::uint8_t Lightness, std::uint8_t Saturation);
TColorTriple HSLToRGB(const THSL& HSL);
TColor RGBToColor(std::int32_t Red, std::int32_t Green, std::int32_t Blue);
TColor TripleToColor(const TColorTriple& Triple);
// Table[k] := the colour of hue k at lightness 128 and saturation 255, for k = 1..254.
void FillColorTable(std::array<TColor, 255>& Table);
