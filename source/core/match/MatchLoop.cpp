/*
 * Drives one match with one input at a time and tells the watchers the outcome after each change.
 * A pause that arrives together with commands already holds back that same tick, and the input
 * that resumes also ticks. Watchers are kept as plain pointers, none of them twice.
 */
#include "core/match/MatchLoop.h"

#include <algorithm>

void TMatchLoop::Watch(TMatchWatcher& Watcher)
{
    if (std::find(FWatchers.begin(), FWatchers.end(), &Watcher) == FWatchers.end())
        FWatchers.push_back(&Watcher);
}

void TMatchLoop::Unwatch(TMatchWatcher& Watcher)
{
    std::erase(FWatchers, &Watcher);
}

void TMatchLoop::Take(const TTickInput& Input)
{
    if (Input.Settings || Input.Hue) {
        // Copied before the match takes the input, which overwrites these values.
        const TMatchSettings Before = FMatch->Rules();
        const float HueBefore = FMatch->Hue;
        FMatch->Take(Input);
        for (TMatchWatcher* Watcher : FWatchers)
            Watcher->Took(*FMatch, Before, HueBefore);
    }
    if (Input.TogglePause) {
        FPaused = !FPaused;
        for (TMatchWatcher* Watcher : FWatchers)
            Watcher->PauseChanged(FPaused);
    }
}

std::optional<TMatchResult> TMatchLoop::Run(const TTickInput& Input)
{
    Take(Input);
    if (FPaused)
        return std::nullopt;
    const TMatchResult Result = FMatch->Tick(Input.Commands);
    for (TMatchWatcher* Watcher : FWatchers)
        Watcher->Ticked(*FMatch, Input.Commands, Result);
    return Result;
}
