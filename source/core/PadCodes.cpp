/*
 * Gives every pad input a key code with a name, and a standard action that holds while its code is
 * not among the assigned keys. PadHoldsAction takes the codes from PadCode and tests them against
 * the keyboard state and the players' keys. Nothing is kept between calls, so a changed assignment
 * counts at the next one.
 */
#include "core/PadCodes.h"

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

// The action each input holds by default, [input]: X and Y repeat A and B for left-handed grips.
constexpr std::array<int, PadInputCount> StandardAction = {1, 2, 3, 4, 5, 6, 5, 6};

// Searches the keys of all players, so a code that one player assigns loses its standard action
// for the other too.
bool IsAssigned(std::uint16_t Code, std::span<const std::array<std::uint16_t, 7>> Keys)
{
    return std::any_of(Keys.begin(), Keys.end(), [Code](const auto& PlayerKeys) {
        // Index 0 of each player's keys is unused.
        return std::find(PlayerKeys.begin() + 1, PlayerKeys.end(), Code) != PlayerKeys.end();
    });
}

} // namespace

std::uint16_t PadCode(int Pad, TPadInput Input)
{
    // 0 stands for no code, and PadHoldsAction skips it; Input itself is not checked.
    if (Pad < 1 || Pad > PadCount)
        return 0;
    return PadCodes[Pad - 1][static_cast<std::size_t>(Input)].Code;
}

const char* PadCodeName(std::uint16_t Code)
{
    for (const auto& Pad : PadCodes)
        for (const TPadCode& Entry : Pad)
            if (Entry.Code == Code)
                return Entry.Name;
    // Null tells the caller that the code belongs to no pad.
    return nullptr;
}

bool PadHoldsAction(const TKeyboardState& State, int Player, int Action,
                    std::span<const std::array<std::uint16_t, 7>> Keys)
{
    // Two inputs can share an action: for player 1, action 5 is held by 0x8C or 0x8E, and
    // assigning one leaves the other working.
    for (int Input = 0; Input < PadInputCount; ++Input) {
        if (StandardAction[Input] != Action)
            continue;
        const std::uint16_t Code = PadCode(Player, static_cast<TPadInput>(Input));
        if (Code != 0 && KeyIsDown(State, Code) && !IsAssigned(Code, Keys))
            return true;
    }
    return false;
}
