#pragma once
// What must hold of a match after every tick, however it was played: for soaks and fuzzing.

#include <string>

#include "core/match/MatchUnit.h"

// Empty when every invariant holds, else what broke, in words. With Pictures, also that every
// cell's block in the picture shows its kind's colour (slower: every cell is read).
std::string MatchInvariantFailure(const TMatch& Match, bool Pictures);
