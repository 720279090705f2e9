#pragma once
// The computer's look-ahead: a copy of a match, made from what the computer believes it to be,
// played on for a few ticks. The copy's randomness comes from a seed of the computer's own, so
// the look-ahead never learns the real match's future draws and leaves them as they were.

#include <cstdint>
#include <functional>

#include "core/match/MatchUnit.h"

// The commands of both players for the copy's next tick.
using TCopyPolicy = std::function<TTickCommands(const TMatch& Copy)>;
// What the copy's end is worth to the one looking ahead; Result is Running if it did not end.
using TCopyScore = std::function<std::int32_t(const TMatch& Copy, TMatchResult Result)>;

// Puts Start into a copy kept for this thread, plays it for at most Ticks ticks (fewer if it
// ends) with the commands of Policy, and returns Score of where it got to. Start's random state is
// not used: the copy draws from its own generator, seeded with Seed. Start is left as it was.
std::int32_t RunCopy(const TMatch& Start, std::uint64_t Seed, int Ticks, const TCopyPolicy& Policy,
                     const TCopyScore& Score);
