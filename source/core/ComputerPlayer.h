#pragma once
// A computer in one player's place. Each tick, before the key poll, it looks at the match the
// way that player sees it (both views, the cursors, the snow and the surfaces in them) and
// decides which of the player's six actions are held; the match applies them like held keys.
//
// Its play: a guiding line from each wall down to the funnel, so that all snow slides out; the
// random lines and any stray line above the guides erased; surfaces that hold snow lying near
// the top of its view erased first. With sabotage on it now and then draws a lid over the
// opponent's funnel. Whatever it chooses at random comes from a generator of its own, seeded
// per match, so the game's random source is asked exactly what the same keys would ask of it.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/MatchUnit.h"

class TComputerPlayer {
public:
    // Plays Player (1 or 2); Seed starts the sequence of per-match seeds.
    TComputerPlayer(int Player, std::uint64_t Seed);

    // Forgets the last match and seeds its choices with the next seed of the sequence.
    void NewMatch();
    // The actions its player holds in this tick.
    TPlayerCommand Decide(const TMatch& Match);

private:
    enum class TPen : std::uint8_t { None, Draw, Erase };

    // A cell that wants the pen, in the world of its playfield.
    struct TTarget {
        std::int16_t X = -1;        // -1: none
        std::int16_t Y = -1;
        std::uint8_t Rank = 0;      // lower ranks are done first
        bool OnOpponent = false;    // a cell of the opponent's playfield
        bool Ready = false;         // the pen would act on it now
        TPen Pen = TPen::None;
        bool Valid() const { return X >= 0; }
    };

    // A small splitmix64 generator: the computer's own, so it never touches the game's.
    struct TGenerator {
        std::uint64_t State = 0;
        std::uint64_t Next();
        // Uniform enough in 0..N-1 for the computer's choices; N >= 1.
        std::uint32_t Below(std::uint32_t N);
    };

    // The columns are looked over in slices, one slice a tick, each keeping its best target.
    static constexpr int Slices = 16;

    // The target at a cell of the own playfield as it stands, or none.
    TTarget OwnTarget(const TSnowScreen& Own, int X, int Y) const;
    TTarget LidTarget(const TSnowScreen& Opponent, int X) const;
    void ScanSlice(const TSnowScreen& Own, int Slice);
    // Lower is better: the rank first, then the ticks Own's cursor takes to get to the target,
    // a cell of S.
    static int Key(const TSnowScreen& Own, const TSnowScreen& S, const TTarget& Target);
    void UpdateVisit(const TMatch& Match, int HomeRank);
    // Steps towards the cursor position (ToX, ToY) with Pen held; Under is the playfield the pen
    // acts on, null when it acts nowhere.
    TPlayerCommand Toward(const TSnowScreen& Own, const TSnowScreen* Under, std::int32_t ToX, std::int32_t ToY,
                    TPen Pen) const;
    TPen HarmlessPen(const TSnowScreen& Own, const TSnowScreen* Under) const;

    int FPlayer;
    TGenerator FSeeds;          // one seed per match
    TGenerator FChoices;        // this match's choices
    std::array<TTarget, Slices> FSliceBest{};
    int FNextSlice = 0;
    int FVisitTicks = 0;        // ticks left of a visit to the opponent's funnel
};

// The computers in the players' places, outside the match: a side a computer plays takes the
// computer's command instead of the one from its keys.
class TComputerSides {
public:
    // Puts a computer in Player's place from the next tick on (On), or hands the side back. A
    // computer that comes in takes its seeds from Seed.
    void Set(int Player, bool On);
    bool Plays(int Player) const;
    // Every computer forgets the last match; call with every New Game.
    void NewMatch();
    // Replaces the commands of the sides the computers play with their decisions; both look at
    // the match before either side acts.
    void Decide(const TMatch& Match, TTickCommands& Commands);

    // Everything the computers remember, as a value: restored with the match's state, they
    // go on deciding exactly as they would have.
    struct TState {
        std::array<std::optional<TComputerPlayer>, 3> Computers;
        std::uint64_t Seed = 0;
    };
    TState SaveState() const;
    void RestoreState(const TState& State);

    std::uint64_t Seed = 0;

private:
    std::array<std::unique_ptr<TComputerPlayer>, 3> FComputers;   // [1], [2]; null for a player
};
