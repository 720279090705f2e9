#pragma once
// The players' keys as the settings file stores them: Windows virtual-key codes, so that files
// stay interchangeable with other copies of the game, and pad codes (core/PadCodes.h).

#include <array>
#include <cstdint>

// Twelve virtual-key codes, [player 1..2][action 1..6]; index 0 of both is unused.
using TPlayerKeys = std::array<std::array<std::uint16_t, 7>, 3>;

// D C X V A Z for player 1; the arrows, Shift and Ctrl for player 2.
constexpr TPlayerKeys DefaultKeys = {{
    {},
    {0, 68, 67, 88, 86, 65, 90},
    {0, 38, 40, 37, 39, 16, 17},
}};
