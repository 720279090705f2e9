/*
 * Writes and reads a match's set-up as one run of fixed-width fields whose order must stay the
 * same in both functions. The caller has to name the same width for the tick length on both sides,
 * as nothing in the bytes tells it.
 */
#include "core/match/MatchSetup.h"

#include <limits>

// The fields' widths are the ranges of the rate's top and of the surfaces, so neither is checked.
static_assert(MaxElevationRate == std::numeric_limits<std::int16_t>::max());
static_assert(MinNumSurfaces == 0 && MaxNumSurfaces == std::numeric_limits<std::uint8_t>::max());

void PutMatchSetup(TByteWriter& Out, const TMatchSetup& Setup, TGameSpeedField Speed)
{
    const std::uint8_t Milliseconds = GameSpeedInRange(Setup.GameSpeed);
    if (Speed == TGameSpeedField::TwoBytes)
        Out.U16(Milliseconds);
    else
        Out.U8(Milliseconds);
    Out.U16(static_cast<std::uint16_t>(Setup.Rules.ElevationRate));
    Out.U8(Setup.Rules.NumSurfaces);
    Out.U8(Setup.Rules.Sabotage ? 1 : 0);
    Out.U8(Setup.Rules.MultiColor ? 1 : 0);
}

TMatchSetup GetMatchSetup(TByteReader& In, TGameSpeedField Speed)
{
    TMatchSetup Setup;
    Setup.GameSpeed = Speed == TGameSpeedField::TwoBytes ? std::uint32_t{In.U16()} : std::uint32_t{In.U8()};
    // A rate above 32767 turns negative here, 0x8000 into -32768, so the lower bound below refuses
    // it too.
    const auto Rate = static_cast<std::int16_t>(In.U16());
    const std::uint8_t Surfaces = In.U8();
    const std::uint8_t Sabotage = In.U8();
    const std::uint8_t MultiColor = In.U8();
    // A flag must be exactly 0 or 1: 2 fails the reader instead of counting as true.
    In.Require(Setup.GameSpeed >= MinGameSpeed && Setup.GameSpeed <= MaxGameSpeed && Rate >= MinElevationRate &&
               Sabotage <= 1 && MultiColor <= 1);
    Setup.Rules.ElevationRate = Rate;
    Setup.Rules.NumSurfaces = Surfaces;
    Setup.Rules.Sabotage = Sabotage == 1;
    Setup.Rules.MultiColor = MultiColor == 1;
    return Setup;
}
