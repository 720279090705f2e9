#pragma once
// Keeps the replay of a match while it is played, as a watcher of its loop: the start, each
// tick's commands, the settings the match took between ticks (whoever changed them), a hash
// every ReplayHashInterval ticks and one at the end.

#include "core/match/MatchLoop.h"
#include "core/replay/Replay.h"

class TMatchRecording : public TMatchWatcher {
public:
    // A new recording of Match, just after its NewGame; Before is the random state NewGame
    // started from, ComputerSeed the seed its computers start with.
    void Start(const TMatch& Match, std::uint16_t GameSpeed, const TRandomState& Before,
               std::uint64_t ComputerSeed = 0);
    // What the match took is written as the file's option changes, acting before the next tick.
    void Took(const TMatch& Match, const TMatchSettings& Before, float HueBefore) override;
    // Each tick's commands; a result ends the recording.
    void Ticked(const TMatch& Match, const TTickCommands& Commands, TMatchResult Result) override;
    // Ends a match that nobody lost (left for a new one, or the game quit).
    void Leave(const TMatch& Match);

    bool Recording() const { return FRecording; }
    const TReplay& Replay() const { return FReplay; }

private:
    void Finish(const TMatch& Match, TMatchResult Result);
    TReplay FReplay;
    bool FRecording = false;
};
