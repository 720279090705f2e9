#pragma once
// Whole matches played from a script and recorded as the window records them: for the replay
// tests and the golden replays.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/match/MatchUnit.h"
#include "core/replay/Replay.h"

// Commands for Ticks ticks, each held for a few ticks like real presses: moves often, the pen
// now and then.
std::vector<TTickCommands> ScriptedCommands(std::uint64_t Seed, int Ticks);

struct TScriptedMatch {
    std::uint64_t Seed = 1;
    // Settings before the match starts.
    std::function<void(TMatch&)> Setup = [](TMatch&) {};
    // Options changed between ticks, as the Options dialog would: called before every tick with
    // the ticks played so far.
    std::function<void(TMatch&, std::uint32_t)> Between = [](TMatch&, std::uint32_t) {};
    bool ComputerBoth = false;
    std::uint32_t MaxTicks = 30000;   // a match still running then is left
};

// Plays the match from the seed Script.Seed to its end and returns its recording.
TReplay RecordScriptedMatch(const TScriptedMatch& Script);
