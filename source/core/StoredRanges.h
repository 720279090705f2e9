#pragma once
// The game speed and the elevation rate of a settings file brought into the ranges the Options
// dialog offers, at start, as the dialog's controls would bring them: the speed through the
// scroll bar's positions 0..59 (position 60 - speed, in 32 bits), the rate through the box's
// 1..32767. Every other setting is in range by its width.

#include <algorithm>
#include <cstdint>

constexpr std::uint32_t GameSpeedInRange(std::uint32_t Interval)
{
    // 60 - Interval wraps in 32 bits, so a huge stored interval lands at a large position and
    // is clamped to the fast end.
    const auto Position = static_cast<std::int32_t>(60u - Interval);
    return static_cast<std::uint32_t>(60 - std::clamp(Position, 0, 59));
}

constexpr std::int16_t ElevationRateInRange(std::int16_t Rate)
{
    return std::max<std::int16_t>(Rate, 1);
}
