#pragma once
// A match between two players, without any window: both playfields, the match settings, the
// new-game scenery and the tick over the players' commands. The main window runs it on its
// timer; tests, benchmarks, replays and other players can run it directly.

#include <array>
#include <cstdint>
#include <memory>

#include "core/match/MatchSettings.h"
#include "core/match/PlayerCommand.h"
#include "core/match/SnowScreenUnit.h"
#include "core/match/TickInput.h"
#include "core/platform/Random.h"

// A playfield on the heap that copies as a value: a match holds two of nearly half a megabyte
// each, and a copy assigned to a kept match reuses its memory.
class TScreenBox {
public:
    TScreenBox() = default;
    explicit TScreenBox(std::unique_ptr<TSnowScreen> Screen) : FScreen(std::move(Screen)) {}
    TScreenBox(const TScreenBox& Other) : FScreen(Other.FScreen ? std::make_unique<TSnowScreen>(*Other.FScreen) : nullptr) {}
    TScreenBox& operator=(const TScreenBox& Other)
    {
        if (FScreen && Other.FScreen)
            *FScreen = *Other.FScreen;
        else if (this != &Other)
            FScreen = Other.FScreen ? std::make_unique<TSnowScreen>(*Other.FScreen) : nullptr;
        return *this;
    }
    TScreenBox(TScreenBox&&) noexcept = default;
    TScreenBox& operator=(TScreenBox&&) noexcept = default;

    TSnowScreen& operator*() const { return *FScreen; }
    TSnowScreen* operator->() const { return FScreen.get(); }
    TSnowScreen* get() const { return FScreen.get(); }
    explicit operator bool() const { return FScreen != nullptr; }

private:
    std::unique_ptr<TSnowScreen> FScreen;
};

// Who has lost after a tick.
enum class TMatchResult : std::uint8_t { Running, Player1Wins, Player2Wins, Draw };

// A match is a value: its whole changing state is its fields, its random generator among them,
// so saving it is a copy and restoring it an assignment, and it plays on from there exactly as
// the original would.
class TMatch {
public:
    explicit TMatch(const TMatchSettings& Settings = DefaultMatchSettings());

    // Both playfields reset to the same scenery: walls, the ledge with its funnel, and
    // NumSurfaces random lines. Settings and MoveSkip stay as they are.
    void NewGame();
    // The match plays by Settings from the next tick on (NumSurfaces from the next NewGame).
    // Switching multi-colour either way restarts the colour cycle at 128.
    void Apply(const TMatchSettings& Settings);
    // The settings the match plays by now.
    TMatchSettings Rules() const { return {ElevationRate, NumSurfaces, Sabotage, MultiColor}; }
    // Takes what Input changes from outside (its settings, then its hue); its commands act in
    // Tick. The only way settings reach a running match.
    void Take(const TTickInput& Input);
    // Sets Drawing, Erasing, DX and DY of both playfields from the players' commands.
    void ApplyCommands(const TTickCommands& Commands);
    // One tick of the match with each player doing what Commands says.
    TMatchResult Tick(const TTickCommands& Commands);

    // The playfield whose view lies under a cursor column (shared coordinates).
    TSnowScreen& ScreenUnder(std::int32_t CursorX);
    const TSnowScreen& ScreenUnder(std::int32_t CursorX) const;
    // The playfield Player's pen acts on: the one under its cursor with sabotage on, its own
    // otherwise.
    TSnowScreen& PenTarget(TSnowScreen& Player) { return Sabotage ? ScreenUnder(Player.CursorX) : Player; }
    const TSnowScreen& PenTarget(const TSnowScreen& Player) const
    {
        return Sabotage ? ScreenUnder(Player.CursorX) : Player;
    }

    // The pen acts only inside the walls, below the world's top row and above the ledge.
    static constexpr bool IsPenCell(const TSnowScreen& S, std::int32_t X, std::int32_t Y)
    {
        return 0 < X && X < S.ScreenWidth - 1 && 0 < Y && Y < S.ScreenHeight - 1;
    }
    // The top rows of the acting player's view, where its pen draws no line.
    static constexpr int TopNoDrawRows = 13;
    // The ledge lies in rows LedgeRow and LedgeRow + 1; its upper row is open over the funnel's
    // columns FunnelFirst to FunnelLast, its lower row over the middle two of them.
    static constexpr int LedgeRow(const TSnowScreen& S) { return S.ScreenHeight - 1; }
    static constexpr int FunnelFirst(const TSnowScreen& S) { return S.ScreenWidth / 2 - 1; }
    static constexpr int FunnelLast(const TSnowScreen& S) { return S.ScreenWidth / 2 + 2; }

    std::array<TScreenBox, 3> Screens;   // [1] left, [2] right
    std::array<bool, 3> MoveSkip{};
    // As the last Apply left them.
    std::int16_t ElevationRate{};
    std::uint8_t NumSurfaces{};
    bool Sabotage{};
    bool MultiColor{};
    float Hue = 128.0f;
    // Everything random in the match draws from here: the scenery, the snowfall, the computers'
    // seed.
    TRandom Random;

    // Calls Visit(Name, &TMatch::Field) for every field, each once, in the order of the state's
    // hash; the playfields' own fields are TSnowScreen::ForEachField's. Only [1] and [2] of
    // Screens and MoveSkip are the match's.
    template <typename TVisit>
    static constexpr void ForEachField(TVisit&& Visit)
    {
        Visit("Screens", &TMatch::Screens);
        Visit("MoveSkip", &TMatch::MoveSkip);
        Visit("ElevationRate", &TMatch::ElevationRate);
        Visit("NumSurfaces", &TMatch::NumSurfaces);
        Visit("Sabotage", &TMatch::Sabotage);
        Visit("MultiColor", &TMatch::MultiColor);
        Visit("Hue", &TMatch::Hue);
        Visit("Random", &TMatch::Random);
    }

private:
    static void ApplyCommand(TSnowScreen& Player, TPlayerCommand Command);
    void AdvanceHue();
    void UsePen(TSnowScreen& Player);
    void DropFlake(TSnowScreen& Player);
    void RaiseOpponentView(int Player);
    void StepCursor(int Player, bool WasStill);
};
