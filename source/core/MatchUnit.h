#pragma once
// A match between two players, without any window: both playfields, the keys, the match
// settings, the new-game scenery, the key poll and the tick. The main window runs it on its
// timer; tests, benchmarks and other players can run it directly.

#include <array>
#include <cstdint>
#include <memory>

#include "core/SnowScreenUnit.h"
#include "core/KeyState.h"

// The six actions of a player, in the order of Keys.
enum TAction : std::uint8_t { ActionUp = 1, ActionDown, ActionLeft, ActionRight, ActionDraw, ActionErase };

class TComputerPlayer;

// Who has lost after a tick.
enum class TMatchResult : std::uint8_t { Running, Player1Wins, Player2Wins, Draw };

// Which of one player's actions are held in a tick, [action 1..6]; index 0 is unused.
using TActions = std::array<bool, 7>;

// Twelve virtual-key codes, [player 1..2][action 1..6]; index 0 of both is unused.
using TPlayerKeys = std::array<std::array<std::uint16_t, 7>, 3>;

// D C X V A Z for player 1; the arrows, Shift and Ctrl for player 2.
constexpr TPlayerKeys DefaultKeys = {{
    {},
    {0, 68, 67, 88, 86, 65, 90},
    {0, 38, 40, 37, 39, 16, 17},
}};

class TMatch {
public:
    TMatch();
    ~TMatch();
    TMatch(const TMatch&) = delete;
    TMatch& operator=(const TMatch&) = delete;

    // Both playfields reset to the same scenery: walls, the ledge with its funnel, and
    // NumSurfaces random lines. Keys, settings and MoveSkip stay as they are.
    void NewGame();
    // Sets Drawing, Erasing, DX and DY of both playfields from one reading of the keys; a side
    // that the computer plays takes the computer's choice instead of its keys.
    void CheckKeyPress(const TKeyboardState& State);
    // The actions that Player's keys hold in State.
    TActions HeldActions(const TKeyboardState& State, int Player) const;
    // One tick of the match with the keys as State holds them.
    TMatchResult Tick(const TKeyboardState& State);

    // The playfield whose view lies under a cursor column (shared coordinates).
    TSnowScreen& ScreenUnder(std::int32_t CursorX);

    // Puts the computer in Player's place from the next tick on (On), or hands the side back to
    // its keys. A computer that comes in takes its seeds from ComputerSeed.
    void SetComputerPlayer(int Player, bool On);
    bool ComputerPlays(int Player) const;

    std::array<std::unique_ptr<TSnowScreen>, 3> Screens;   // [1] left, [2] right
    std::array<bool, 3> MoveSkip{};
    TPlayerKeys Keys = DefaultKeys;
    std::int16_t ElevationRate = 80;
    std::uint8_t NumSurfaces = 7;
    bool Sabotage = true;
    bool MultiColor = false;
    float Hue = 128.0f;
    std::uint64_t ComputerSeed = 0;

private:
    static void ApplyActions(TSnowScreen& Player, const TActions& Held);
    void AdvanceHue();
    void UsePen(TSnowScreen& Player);
    void DropFlake(TSnowScreen& Player);
    void RaiseOpponentView(int Player);
    void StepCursor(int Player, bool WasStill);

    std::array<std::unique_ptr<TComputerPlayer>, 3> Computers;   // [1], [2]; null for a player at the keys
};
