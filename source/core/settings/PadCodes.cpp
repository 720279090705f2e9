/*
 * Turns a pad's input into its key code and a code back into its name, both through one constant
 * table.
 */
#include "core/settings/PadCodes.h"

#include <algorithm>

namespace {

struct TPadCode {
    std::uint16_t Code;
    const char* Name;
};

// [pad - 1][input]
constexpr std::array<std::array<TPadCode, PadInputCount>, PadCount> PadCodes = {{
    {{{0x88, "Pad 1 Up"}, {0x89, "Pad 1 Down"}, {0x8A, "Pad 1 Left"}, {0x8B, "Pad 1 Right"},
      {0x8C, "Pad 1 A"}, {0x8D, "Pad 1 B"}, {0x8E, "Pad 1 X"}, {0x8F, "Pad 1 Y"}}},
    {{{0x97, "Pad 2 Up"}, {0x98, "Pad 2 Down"}, {0x99, "Pad 2 Left"}, {0x9A, "Pad 2 Right"},
      {0x9B, "Pad 2 A"}, {0x9C, "Pad 2 B"}, {0x9D, "Pad 2 X"}, {0x9E, "Pad 2 Y"}}},
}};

} // namespace

std::uint16_t PadCode(int Pad, TPadInput Input)
{
    // Pads count from 1 but rows from 0, and the columns follow TPadInput's order: Left on pad 2
    // is PadCodes[1][2], 0x99.
    if (Pad < 1 || Pad > PadCount)
        return 0;
    return PadCodes[Pad - 1][static_cast<std::size_t>(Input)].Code;
}

// No entry has code 0, so PadCode's answer for an unknown pad gives null here.
const char* PadCodeName(std::uint16_t Code)
{
    for (const auto& Pad : PadCodes)
        for (const TPadCode& Entry : Pad)
            if (Entry.Code == Code)
                return Entry.Name;
    return nullptr;
}
