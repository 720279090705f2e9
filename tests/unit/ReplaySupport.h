#pragma once
// Whole matches played from a script and recorded as the window records them: for the replay
// tests and the golden replays.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/match/MatchUnit.h"
#include "core/match/TickInput.h"
#include "core/replay/Replay.h"

// Commands for Ticks ticks, each held for a few ticks like real presses: moves often, the pen
// now and then.
std::vector<TTickCommands> ScriptedCommands(std::uint64_t Seed, int Ticks);

struct TScriptedMatch {
    std::uint64_t Seed = 1;
    // Settings before the match starts.
    std::function<void(TMatch&)> Setup = [](TMatch&) {};
    // Options changed or a pause asked, as the Options dialog or Esc would: called before every
    // tick with its input and the ticks played so far.
    std::function<void(TTickInput&, const TMatch&, std::uint32_t)> Between = [](TTickInput&, const TMatch&, std::uint32_t) {};
    bool ComputerBoth = false;
    std::uint32_t MaxTicks = 30000;   // a match still running then is left
};

// Plays the match from the seed Script.Seed to its end and returns its recording.
TReplay RecordScriptedMatch(const TScriptedMatch& Script);
