#pragma once
// The settings a match plays by: the part of the game's settings (core/settings/Settings.h) that the
// match itself reads. Their defaults and ranges are the settings table's.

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

// The tick lengths, in milliseconds, a match is played at: the range of the settings' GameSpeed,
// and what a replay file and the network take.
inline constexpr int MinGameSpeed = 1;
inline constexpr int MaxGameSpeed = 60;

// Any tick length brought into that range.
constexpr std::uint8_t GameSpeedInRange(std::int64_t Milliseconds)
{
    return static_cast<std::uint8_t>(Milliseconds < MinGameSpeed   ? MinGameSpeed
                                     : Milliseconds > MaxGameSpeed ? MaxGameSpeed
                                                                   : Milliseconds);
}

// The match's part of the default settings; the settings table takes its defaults from here.
constexpr TMatchSettings DefaultMatchSettings()
{
    return TMatchSettings{80, 7, true, false};
}
