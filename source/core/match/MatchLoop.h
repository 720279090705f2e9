#pragma once
// The one place a match is ticked: the loop holds a match and runs it one input at a time,
// whoever supplies the inputs (this machine's keys, pads and computers; the network session; a
// replay), and tells its watchers (the recorder, the hash checks, the window) what happened.

#include <optional>
#include <vector>

#include "core/match/MatchUnit.h"
#include "core/match/TickInput.h"

// What watches a match through its loop. Every call comes after the match took the input.
class TMatchWatcher {
public:
    virtual ~TMatchWatcher() = default;
    // The match took Input's settings and hue (commands only act in the tick); Before and
    // HueBefore are what it had until then.
    virtual void Took(const TMatch& /*Match*/, const TMatchSettings& /*Before*/, float /*HueBefore*/) {}
    // The match paused or resumed.
    virtual void PauseChanged(bool /*Paused*/) {}
    // One tick ran with Commands; Result is who has lost after it.
    virtual void Ticked(const TMatch& /*Match*/, const TTickCommands& /*Commands*/, TMatchResult /*Result*/) {}
};

// Where a loop takes its next input from.
class TTickSource {
public:
    virtual ~TTickSource() = default;
    virtual TTickInput NextInput(const TMatch& Match) = 0;
};

class TMatchLoop {
public:
    // The loop holds Match, which must outlive it; a copy of the loop runs the same match.
    explicit TMatchLoop(TMatch& Match) : FMatch(&Match) {}

    TMatch& Match() const { return *FMatch; }
    // Watchers are told in the order they were added; each must outlive the loop or be removed.
    void Watch(TMatchWatcher& Watcher);
    void Unwatch(TMatchWatcher& Watcher);

    // One tick's input: its settings and pause act first, then, unless the match stands paused,
    // one tick of its commands. The tick's result, or nothing when the match did not tick.
    std::optional<TMatchResult> Run(const TTickInput& Input);
    std::optional<TMatchResult> Step(TTickSource& Source) { return Run(Source.NextInput(*FMatch)); }
    // Settings or a pause asked for between two ticks: they act at once, and no tick runs (the
    // window's Options and Esc, whose effect shows before the next tick).
    void Take(const TTickInput& Input);

    bool Paused() const { return FPaused; }
    // A new match starts unpaused.
    void Restart() { FPaused = false; }

private:
    std::vector<TMatchWatcher*> FWatchers;
    TMatch* FMatch;
    bool FPaused = false;
};
