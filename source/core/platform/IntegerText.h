#pragma once
// Integers in text: the one rule for decimal numbers that the settings file and the spin edits
// share, and the settings file's own rules around it.

#include <cstdint>
#include <string_view>

// An optional sign, then one or more decimal digits and nothing else. The magnitude is held at
// 2^31 + 1 at the most, so a number beyond the 32-bit range stays beyond it however long it is.
// False when Text is no such number (Value unchanged).
bool ParseDecimal(std::string_view Text, std::int64_t& Value);

// The settings file's integers: leading blanks, then a decimal number within the 32-bit range,
// or a sign and up to eight hex digits after "$", "x", "X", "0x", "0X" (a 32-bit pattern; the
// sign negates it: "-$10" is -16, "-$FFFFFFFF" is 1). False for anything else (Value unchanged).
bool TryStrToInt(std::string_view Text, std::int32_t& Value);
