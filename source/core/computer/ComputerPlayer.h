#pragma once
// A computer in one player's place. Each tick, before the tick runs, it looks at the match the
// way that player sees it (both views and both cursors; snow that lies still is known only by
// watching it stay put from one tick to the next) and decides which of the player's six actions
// are held; the match applies them like held keys.
//
// Its play: a guiding line from each wall down to the funnel, so that all snow slides out; the
// random lines and any stray line above the guides erased; surfaces that hold snow lying near
// the top of its view erased first. With sabotage on it now and then draws a lid over the
// opponent's funnel. Three levels play it differently well: Easy reacts late, moves slowly,
// leaves holes in its guides, erases a line only once the snow on it has piled up high, and stays
// at home; Normal turns to a new goal a few ticks late, as a person would, guards its funnel
// against the opponent's cursor and lids the opponent's funnel while the opponent is away from
// it; Hard does so at once, keeps its guides free of jammed snow, lids the opponent's funnel
// whenever its own field is clean, and varies where it waits and how long it stays away from
// match to match. While the opponent's pen works on Hard's field, Hard plays the match on every
// few ticks in copies (Lookahead.h), once staying home and once going over to lid the opponent's
// funnel, the opponent doing what it was seen doing, and keeps to the better. As player 2, whose
// pen acts after player 1's and after player 1's snow has moved in a tick, Normal and Hard allow
// for that order. Whatever it chooses at random comes from a generator of its own, seeded per
// match, so the game's random source is asked exactly what the same keys would ask of it; the
// copies draw from a seed of its own too.
//
// Its whole state is plain values: a copy of a computer goes on exactly as the original would.

#include <array>
#include <cstdint>
#include <optional>

#include "core/match/MatchState.h"
#include "core/match/MatchUnit.h"

enum class TComputerLevel : std::uint8_t { Easy, Normal, Hard };

// The level a stored number stands for: 0 Easy, 1 Normal, 2 Hard; any other number is Normal.
TComputerLevel ComputerLevelFromValue(std::int64_t Value);
constexpr std::int32_t ComputerLevelValue(TComputerLevel Level) { return static_cast<std::int32_t>(Level); }

// The row above the ledge, the last one snow can lie in before it drops through the funnel.
int LastFreeRow(const TSnowScreen& S);
// The guiding line's row in column X: from each wall down at 45 degrees to the funnel's edge
// on LastFreeRow; -1 in the funnel's columns. The scripted players of the strength table draw
// the same guides.
int GuideRow(const TSnowScreen& S, int X);

class TComputerPlayer {
public:
    // Plays Player (1 or 2) at Level; Seed starts the sequence of per-match seeds.
    TComputerPlayer(int Player, std::uint64_t Seed, TComputerLevel Level = TComputerLevel::Normal);

    // Forgets the last match and seeds its choices with the next seed of the sequence.
    void NewMatch();
    // The actions its player holds in this tick.
    TPlayerCommand Decide(const TMatch& Match);

    TComputerLevel Level() const { return FLevel; }
    // Plays at Level from the next decision on, in the middle of a match too.
    void SetLevel(TComputerLevel Level) { FLevel = Level; }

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
        bool SameCell(const TTarget& Other) const
        {
            return X == Other.X && Y == Other.Y && OnOpponent == Other.OnOpponent;
        }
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
    // Which cells of its own playfield held snow in the last picture it saw: a bit per world
    // cell, eight rows to a byte.
    static constexpr int SeenBytes = TSnowScreen::GridHeight / 8 + 1;
    static constexpr std::size_t MaxCandidates = Slices + 9 + 1 + 4;

    // What the level's play is like.
    struct TStyle;
    const TStyle& Style() const;

    // The phases of a decision, in order.
    void Look(const TMatch& Match);
    void Gather(const TMatch& Match);
    void Plan(const TMatch& Match);
    TPlayerCommand Choose(const TMatch& Match);
    TPlayerCommand Hand(TPlayerCommand Command);
    void Remember(const TMatch& Match);
    void WatchOpponent(const TMatch& Match);

    // What it sees.
    bool SawSnow(int X, int Y) const;
    bool Lying(const TSnowScreen& Own, int X, int Y) const;
    bool Passing(const TSnowScreen& Own, int X, int Y) const;
    int HeldColumn(const TSnowScreen& Own, int X, int Y) const;
    int GuideRowOf(const TSnowScreen& Own, int X) const;
    bool OpponentNearFunnel(const TMatch& Match) const;

    // The target at a cell of the own playfield as it stands, or none.
    TTarget OwnTarget(const TSnowScreen& Own, int X, int Y) const;
    TTarget LidTarget(const TSnowScreen& Opponent, int X) const;
    void ScanSlice(const TSnowScreen& Own, int Slice);
    TTarget ScanFunnel(const TSnowScreen& Own) const;
    // As player 2: the cell the opponent's drawing pen is over by the own funnel's mouth, to be
    // erased in the same tick it is drawn.
    TTarget Shadow(const TMatch& Match) const;
    void AddCandidate(const TTarget& Target, bool Home);
    // Lower is better: the rank first, then the ticks Own's cursor takes to get to the target,
    // a cell of S.
    static int Key(const TSnowScreen& Own, const TSnowScreen& S, const TTarget& Target);
    // Steps towards the cursor position (ToX, ToY) with Pen held; Under is the playfield the pen
    // acts on, null when it acts nowhere.
    TPlayerCommand Toward(const TSnowScreen& Own, const TSnowScreen* Under, std::int32_t ToX, std::int32_t ToY,
                          TPen Pen) const;
    TPen HarmlessPen(const TSnowScreen& Own, const TSnowScreen* Under) const;

    // The look-ahead: whether going over to the opponent's funnel now does better than staying.
    void LookAhead(const TMatch& Match);
    // The match as it looks: the snow that lay still since the last picture settled, the rest
    // falling; nothing of what a player cannot see.
    void Believe(const TMatch& Match, TMatch& Into) const;
    // What the opponent was seen doing in the last tick, held on in a copy's tick Tick.
    TPlayerCommand OpponentHolds(const TMatch& Copy, int Tick) const;
    // Higher is better: the snow it sent through its funnel since Start less what the opponent
    // sent, and the opponent's pile near the top of its view less its own.
    std::int32_t Worth(const TMatch& Copy, TMatchResult Result, const TMatch& Start) const;

    int FPlayer;
    TComputerLevel FLevel;
    TGenerator FSeeds;          // one seed per match
    TGenerator FChoices;        // this match's choices
    std::array<TTarget, Slices> FSliceBest{};
    int FNextSlice = 0;
    int FVisitTicks = 0;        // ticks left of a visit to the opponent's funnel
    std::array<std::uint8_t, TSnowScreen::GridWidth * SeenBytes> FSeen{};
    bool FSeenValid = false;    // FSeen holds the picture of the last tick
    std::uint8_t FLidSeen = 0;  // the opponent's funnel cells that held snow in the last picture
    std::uint32_t FTicks = 0;   // decisions in this match

    // What the look-ahead knows and chose.
    std::array<std::uint8_t, TSnowScreen::GridWidth * SeenBytes> FOtherSeen{};   // as FSeen, of the opponent's field
    bool FOtherSeenValid = false;
    std::int32_t FOtherX = 0;   // the opponent's cursor in the last picture
    std::int32_t FOtherY = 0;
    TPen FOtherPen = TPen::None;   // what its pen did in the last tick, as far as the cell under it showed
    TPixelType FOtherCell = TPixelType::space;   // the cell its pen was over in the last picture
    std::int16_t FOtherCellX = -1;   // that cell, in the world of playfield FOtherCellScreen; -1 none
    std::int16_t FOtherCellY = -1;
    std::uint8_t FOtherCellScreen = 0;
    TGenerator FLook;           // the seeds of the copies
    bool FAttack = false;       // the look-ahead sends it over to the opponent's funnel
    bool FInCopy = false;       // a computer playing in a copy looks no further ahead

    // This match's plan, chosen at its start.
    int FGuideGap = 0;          // columns beside each wall that its guides leave out
    std::array<int, 2> FGuideHoles{};   // how far from the wall the hole in each guide begins
    int FParkDX = 0;            // where it waits, beside its funnel
    int FParkRows = 15;         // and how far above the ledge
    int FAwayDistance = 40;     // how far the opponent's cursor must be from its own funnel for a lid

    // The reaction to a new goal: the goal it last turned to, and the ticks it still waits.
    TTarget FGoal;
    TTarget FGoalNow;           // the goal of this tick's decision
    int FWait = 0;

    // This tick's candidates and what the home playfield needs most.
    std::array<TTarget, MaxCandidates> FCandidates{};
    std::size_t FCount = 0;
    int FHomeRank = 0;
};

// The seed a match's computers start with, from the match's random state just after its New
// Game. Nothing is drawn for it, so the match goes on exactly as it would without computers.
std::uint64_t ComputerSeedOf(const TMatch& Match);

// The computers in the players' places, outside the match: a side a computer plays takes the
// computer's command instead of the one from its keys. A plain value: copying it copies the
// computers' whole state.
class TComputerSides {
public:
    // Puts a computer in Player's place from the next tick on (On), or hands the side back. A
    // computer that comes in takes its seeds from Seed and plays at Level.
    void Set(int Player, bool On);
    bool Plays(int Player) const;
    // Every computer forgets the last match; call with every New Game.
    void NewMatch();
    // The same, and every computer, those playing now and those that come in later, takes its
    // seeds from MatchSeed (ComputerSeedOf the new match): so the plans vary between matches.
    void NewMatch(std::uint64_t MatchSeed);
    // Replaces the commands of the sides the computers play with their decisions; both look at
    // the match before either side acts.
    void Decide(const TMatch& Match, TTickCommands& Commands);
    // The level of every computer, those playing now and those that come in later.
    void SetLevel(TComputerLevel NewLevel);
    TComputerLevel Level() const { return FLevel; }

    // Everything the computers remember, as a value: restored with the match's state, they
    // go on deciding exactly as they would have.
    struct TState {
        std::array<std::optional<TComputerPlayer>, 3> Computers;
        std::uint64_t Seed = 0;
        TComputerLevel Level = TComputerLevel::Normal;
    };
    TState SaveState() const;
    void RestoreState(const TState& State);

    std::uint64_t Seed = 0;

private:
    TComputerLevel FLevel = TComputerLevel::Normal;
    std::array<std::optional<TComputerPlayer>, 3> FComputers;   // [1], [2]; empty for a player
};
