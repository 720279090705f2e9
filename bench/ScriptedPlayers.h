#pragma once
// The players the computer is measured against: each sees only what a person at the keys sees
// (the picture of both views and both cursors) and acts only through its six actions.

#include <cstdint>
#include <memory>
#include <string>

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


// A quick trick against the other player's funnel and guides, made from parameters: what it
// does over there, how late its hand follows what it sees, and when it goes home to keep its own
// guides whole and its field clear.
struct TTrick {
    enum class TKind : std::uint8_t {
        Lid,      // a line over the funnel's mouth, Lift rows above the ledge, Widen cells wider each side
        Bar,      // a bar Lift rows above the ledge, joining the two guides
        Cut,      // Cuts holes in the guides, Spread columns apart from Lift columns off the wall, cut
                  // again when mended
        Sweep,    // the pen held down, swept along the row Lift above the ledge, Widen cells each side, without looking
        Camp,     // sits at the funnel lidding it, never goes home
    };
    enum class THome : std::uint8_t {
        Missing,   // as soon as a cell of its guides is missing or a line is in its snow's way
        Danger,    // only when snow lies near the top of its view
    };
    TKind Kind = TKind::Lid;
    int Lift = 0;
    int Widen = 0;
    int Cuts = 1;
    int Spread = 20;
    int ReactionTicks = 0;   // 0: at once; otherwise a new goal is turned to this many ticks late
    THome Home = THome::Missing;
};

// A short name of the trick and its parameters, for the table.
std::string TrickName(const TTrick& Trick);
// A trick of Kind with its other parameters drawn from Draw (splitmix64 state).
TTrick DrawTrick(TTrick::TKind Kind, int ReactionTicks, std::uint64_t& Draw);

class TScriptedPlayer {
public:
    virtual ~TScriptedPlayer() = default;
    virtual TPlayerCommand Decide(const TMatch& Match) = 0;
};

// Player plays Script in a match seeded with Seed (the match's own random source is not used).
std::unique_ptr<TScriptedPlayer> MakeScriptedPlayer(TScript Script, int Player, std::uint64_t Seed);
std::unique_ptr<TScriptedPlayer> MakeTrickPlayer(const TTrick& Trick, int Player);
