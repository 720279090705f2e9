#pragma once
// The settings a match plays by: the part of the game's settings (core/settings/Settings.h) that the
// match itself reads. The settings table takes their ranges from the set-up (MatchSetup.h) and
// agrees with their defaults here.

#include <cstdint>

struct TMatchSettings {
    // The opponent's view moves down a row once more of a player's flakes than this have fallen
    // through.
    std::int16_t ElevationRate{};
    // Random surface lines of a new match.
    std::uint8_t NumSurfaces{};
    // A cursor draws and erases on whichever playfield it is over.
    bool Sabotage{};
    // Rainbow snow instead of white.
    bool MultiColor{};

    friend bool operator==(const TMatchSettings&, const TMatchSettings&) = default;
};

// The match's part of the default settings; the settings table takes its defaults from here.
constexpr TMatchSettings DefaultMatchSettings()
{
    return TMatchSettings{80, 7, true, false};
}
