#pragma once
// What one player does in one tick: the six actions, held or not. A tick of a match takes one
// command per player and nothing else of the outside world, so keys, pads, the computer, a
// replay or a peer on the network can all drive a match alike.

#include <array>
#include <cstdint>

// The six actions of a player, in the order of the player's keys.
enum TAction : std::uint8_t { ActionUp = 1, ActionDown, ActionLeft, ActionRight, ActionDraw, ActionErase };

struct TPlayerCommand {
    // Bit Action - 1 is set while Action is held. Bit 6 is always 0; bit 7 (PauseRequest) only
    // travels between the two machines of a network match and never reaches a match or a replay.
    std::uint8_t Bits = 0;

    static constexpr std::uint8_t AllActions = 0x3F;
    // In a network match: this player asks to pause, or to resume, at this command's tick.
    static constexpr std::uint8_t PauseRequest = 0x80;

    constexpr bool Holds(int Action) const
    {
        return Action >= ActionUp && Action <= ActionErase && (Bits >> (Action - 1) & 1) != 0;
    }
    constexpr void Set(int Action, bool Held)
    {
        if (Action < ActionUp || Action > ActionErase)
            return;
        const auto Bit = static_cast<std::uint8_t>(1u << (Action - 1));
        Bits = static_cast<std::uint8_t>(Held ? Bits | Bit : Bits & ~Bit);
    }
    // A command from any byte: bits beyond the six actions are dropped.
    static constexpr TPlayerCommand FromBits(std::uint8_t Value)
    {
        return TPlayerCommand{static_cast<std::uint8_t>(Value & AllActions)};
    }
    friend constexpr bool operator==(TPlayerCommand, TPlayerCommand) = default;
};

// One command per player for a tick, [player 1..2]; index 0 is unused.
using TTickCommands = std::array<TPlayerCommand, 3>;
