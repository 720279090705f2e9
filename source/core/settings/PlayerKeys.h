#pragma once
// The players' keys as the settings file stores them: Windows virtual-key codes, so that files
// stay interchangeable with other copies of the game, and pad codes (core/settings/PadCodes.h).

#include <array>
#include <cstdint>

// Twelve virtual-key codes, [player 1..2][action 1..6]; index 0 of both is unused. Their
// defaults are the settings table's (core/settings/Settings.h).
using TPlayerKeys = std::array<std::array<std::uint16_t, 7>, 3>;

