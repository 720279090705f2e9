#pragma once
// Keeps the replay of a match while it is played: the start, each tick's commands, the options
// changed between ticks (whoever changed them), a hash every ReplayHashInterval ticks and one
// at the end.

#include "core/replay/Replay.h"

class TMatchRecording {
public:
    // A new recording of Match, just after its NewGame; Before is the random state NewGame
    // started from, ComputerSeed the seed its computers start with.
    void Start(const TMatch& Match, std::uint16_t GameSpeed, const TRandomState& Before,
               std::uint64_t ComputerSeed = 0);
    // Before each tick: the options as they stand now, and the commands the tick will take.
    void Tick(const TMatch& Match, const TTickCommands& Commands);
    // After each tick, with its result; a result ends the recording.
    void Ticked(const TMatch& Match, TMatchResult Result);
    // Ends a match that nobody lost (left for a new one, or the game quit).
    void Leave(const TMatch& Match);

    bool Recording() const { return FRecording; }
    const TReplay& Replay() const { return FReplay; }

private:
    void Finish(const TMatch& Match, TMatchResult Result);
    TReplay FReplay;
    bool FRecording = false;
    std::int16_t FElevationRate = 0;
    bool FSabotage = false;
    bool FMultiColor = false;
    float FHue = 0.0f;
};
