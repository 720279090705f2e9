#pragma once
// The players the computer is measured against: each sees only what a person at the keys sees
// (the picture of both views and both cursors) and acts only through its six actions.

#include <cstdint>
#include <memory>

#include "core/match/MatchUnit.h"
#include "core/match/PlayerCommand.h"

enum class TScript : std::uint8_t {
    Idle,            // holds nothing
    RandomKeys,      // holds a new random choice of the six keys every ten ticks
    GuidesThenTop,   // draws both guides once, then only erases lines holding snow near its top
    Eraser,          // only erases the lines that hold snow
    LidTrick,        // keeps its guides whole; with a clean field lids the other funnel and waits there
    Easy,            // the computer at its three levels
    Normal,
    Hard,
};

const char* ScriptName(TScript Script);

class TScriptedPlayer {
public:
    virtual ~TScriptedPlayer() = default;
    virtual TPlayerCommand Decide(const TMatch& Match) = 0;
};

// Player plays Script in a match seeded with Seed (the match's own random source is not used).
std::unique_ptr<TScriptedPlayer> MakeScriptedPlayer(TScript Script, int Player, std::uint64_t Seed);
