#pragma once
// The input side of a tick: this machine's keys and pads turned into each player's command.

#include <array>
#include <cstdint>
#include <span>

#include "core/platform/KeyState.h"
#include "core/match/PlayerCommand.h"
#include "core/settings/PlayerKeys.h"

// The command that Player's keys (Keys[Player]) and pad hold in State; a pad input counts
// together with the keys, so either one holds an action.
TPlayerCommand CommandFromKeys(const TKeyboardState& State, const TPlayerKeys& Keys, int Player);

// Whether the standard layout of pad Player holds Action (1..6, in the order of the player keys:
// up, down, left, right, draw, erase) in State: the directions move, A and X draw, B and Y
// erase. An input that one of Keys ([player 1..2][action 1..6]) is set to does only what that
// key does, so a remapped button never keeps its standard action as well.
bool PadHoldsAction(const TKeyboardState& State, int Player, int Action,
                    std::span<const std::array<std::uint16_t, 7>> Keys);
