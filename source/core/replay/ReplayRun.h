#pragma once
// A replay played on a match: the match starts as the recorded one did, each step plays one
// recorded tick with the options changed when they were, and every stored hash is compared on
// the way. A seek goes back to the nearest snapshot at or before its tick (one kept every 500
// ticks played, or every hundredth of a longer replay, so that they never take more than about
// a hundred megabytes) and plays on from there.

#include <cstdint>
#include <map>
#include <optional>

#include "core/match/MatchLoop.h"
#include "core/match/MatchState.h"
#include "core/replay/Replay.h"

class TReplayRun : public TTickSource {
public:
    static constexpr std::uint32_t SnapshotInterval = 500;

    // Sets Match up as the recorded match started: its settings, the random state, NewGame.
    // Replay and Match must outlive the run. Without Seeking only the start is kept, for a run
    // that goes straight through.
    TReplayRun(const TReplay& Replay, TMatch& Match, bool Seeking = true);
    TReplayRun(const TReplayRun&) = delete;
    TReplayRun& operator=(const TReplayRun&) = delete;

    std::uint32_t Tick() const { return FAt.Tick; }
    std::uint32_t Length() const { return FReplay.Ticks; }
    // At the recorded length, or at a result: nothing is played after a match was decided,
    // whatever ticks the file claims beyond it.
    bool AtEnd() const { return FAt.Tick >= FReplay.Ticks || FAt.Result != TMatchResult::Running; }
    // Plays the next tick; the result of the last tick played (Running before the end, and at
    // the end of a match that was left).
    TMatchResult Step();
    // The next recorded tick's input: its commands and the options changed before it.
    TTickInput NextInput(const TMatch& Match) override;
    TMatchResult Result() const { return FAt.Result; }
    // A result came before the recorded length: the file claims ticks no match can have had.
    bool DecidedEarly() const { return FAt.Result != TMatchResult::Running && FAt.Tick < FReplay.Ticks; }
    // The tick whose stored hash differed first, if any did.
    std::optional<std::uint32_t> Mismatch() const { return FMismatch; }
    // Goes to the state after Tick ticks (at most the length, and no further than a result),
    // playing at most MaxSteps ticks: false when it stopped short, to go on with another call.
    bool Seek(std::uint32_t Tick, std::uint32_t MaxSteps = UINT32_MAX);

private:
    struct TPosition {
        std::uint32_t Tick = 0;
        std::array<std::size_t, 3> Run{};      // the run each player is in
        std::array<std::uint32_t, 3> InRun{};  // ticks of it played
        std::size_t Change = 0;
        std::size_t Hash = 0;
        TMatchResult Result = TMatchResult::Running;
    };
    struct TSnapshot {
        TPosition Position;
        TMatch State;
    };
    // The options recorded up to the tick reached, as one input.
    TTickInput DueChanges(const TMatch& Match);
    void Keep();
    void GoTo(const TSnapshot& Snapshot);

    const TReplay& FReplay;
    TMatch& FMatch;
    TMatchLoop FLoop{FMatch};
    TPosition FAt;
    std::optional<std::uint32_t> FMismatch;
    std::uint32_t FInterval = SnapshotInterval;   // 0: none after the start
    std::map<std::uint32_t, TSnapshot> FSnapshots;
};
