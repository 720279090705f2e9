#pragma once
// How a match is set up: its rules and its tick length, as the window plays it, a replay file
// starts it and a host sends it to the other side. The ranges here are the only ones: the
// settings table, the replay file and the network protocol take them from here.

#include <cstdint>

#include "core/match/MatchSettings.h"
#include "core/platform/ByteFields.h"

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

// The ranges of the rules, as the settings table, the Options dialog and the decoders take them.
inline constexpr int MinElevationRate = 1;
inline constexpr int MaxElevationRate = 32767;
inline constexpr int MinNumSurfaces = 0;
inline constexpr int MaxNumSurfaces = 255;
inline constexpr int DefaultGameSpeed = 30;

struct TMatchSetup {
    // Milliseconds per tick; 32 bits as the settings file holds it, so that a value out of
    // range is brought back by the settings' own rule, not cut by the type.
    std::uint32_t GameSpeed = DefaultGameSpeed;
    TMatchSettings Rules = DefaultMatchSettings();

    friend bool operator==(const TMatchSetup&, const TMatchSetup&) = default;
};

// How many bytes the tick length takes: the replay file gave it two, the network one.
enum class TGameSpeedField : std::uint8_t { OneByte, TwoBytes };

// The set-up as five little-endian fields: tick length, rate (2 bytes), surfaces, Sabotage,
// MultiColor. The tick length is written brought into its range.
void PutMatchSetup(TByteWriter& Out, const TMatchSetup& Setup, TGameSpeedField Speed);
// The same fields read back; any field out of its range fails the reader.
TMatchSetup GetMatchSetup(TByteReader& In, TGameSpeedField Speed);
