/*
 * Merges a player's assigned keys and the standard pad layout into one command, with
 * PadHoldsAction skipping pad inputs that either player's keys already use, so that a remapped
 * button acts through its assignment alone.
 */
#include "desktop/input/Input.h"

#include <algorithm>

#include "core/settings/PadCodes.h"

namespace {

// The action each input holds by default, [input]: X and Y repeat A and B for left-handed grips.
constexpr std::array<int, PadInputCount> StandardAction = {1, 2, 3, 4, 5, 6, 5, 6};

bool IsAssigned(std::uint16_t Code, std::span<const std::array<std::uint16_t, 7>> Keys)
{
    return std::any_of(Keys.begin(), Keys.end(), [Code](const auto& PlayerKeys) {
        // Index 0 of each player's keys is unused.
        return std::find(PlayerKeys.begin() + 1, PlayerKeys.end(), Code) != PlayerKeys.end();
    });
}

} // namespace

TPlayerCommand CommandFromKeys(const TKeyboardState& State, const TPlayerKeys& Keys, int Player)
{
    TPlayerCommand Command;
    if (Player < 1 || Player > 2)
        return Command;
    for (int Action = ActionUp; Action <= ActionErase; ++Action)
        Command.Set(Action, KeyIsDown(State, Keys[Player][Action]) || PadHoldsAction(State, Player, Action, Keys));
    return Command;
}

bool PadHoldsAction(const TKeyboardState& State, int Player, int Action,
                    std::span<const std::array<std::uint16_t, 7>> Keys)
{
    for (int Input = 0; Input < PadInputCount; ++Input) {
        // Two inputs can carry one action: action 5 matches indexes 4 and 6, so the search goes on
        // after an input that is up or reassigned.
        if (StandardAction[Input] != Action)
            continue;
        const std::uint16_t Code = PadCode(Player, static_cast<TPadInput>(Input));
        if (Code != 0 && KeyIsDown(State, Code) && !IsAssigned(Code, Keys))
            return true;
    }
    return false;
}
