#pragma once
// Everything a match takes from outside in one tick: the players' commands and, when one is due,
// a change of its settings or a pause. Keys and computers, a peer on the network and a replay
// all hand the match this one value, so a recording of what the match took plays it back alike.

#include <optional>

#include "core/match/MatchSettings.h"
#include "core/match/PlayerCommand.h"

struct TTickInput {
    TTickCommands Commands{};
    // The match plays by these from this tick on (TMatch::Apply, with its hue rule).
    std::optional<TMatchSettings> Settings = std::nullopt;
    // The colour cycle set after Settings: only a replay carries it, as its file recorded it.
    std::optional<float> Hue = std::nullopt;
    // Pauses a running match, or resumes a paused one, before the tick; a paused match does
    // not tick.
    bool TogglePause = false;
};
