#pragma once
// What the fuzz targets of the settings file share: the game's keys, the input as text, and a
// check that stops the run.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <span>
#include <string_view>

#include "core/settings/Settings.h"

// The game's keys in the order it reads and writes them, with their defaults: the settings table.
using TFuzzKey = TSettingRow;
inline constexpr std::span<const TFuzzKey> SettingsKeys{SettingRows};
inline constexpr std::size_t KeyCount = std::size(SettingRows);
inline const std::string SettingsSection = TSettings::Section;
// Where the bytes "are": never touched, only named.
inline const std::string FuzzFileName = "/nonexistent/Frostvel.INI";

inline std::string_view AsText(const std::uint8_t* Data, std::size_t Size)
{
    return {reinterpret_cast<const char*>(Data), Size};
}

// Ends the run with What on standard error, which libFuzzer reports with the input.
void Require(bool Holds, const char* What);

// The text in UTF-16 of the given byte order behind its byte-order mark, or false when Utf8
// is not UTF-8 that such a file could hold.
bool ToUtf16(std::string_view Utf8, bool BigEndian, std::string& Bytes);

// The text of well-formed UTF-16 behind its byte-order mark, in UTF-8; a U+FEFF after the mark
// is text.
std::string FromUtf16(std::string_view Bytes);
