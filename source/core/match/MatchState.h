#pragma once
// A match's state seen through its lists of fields (TMatch::ForEachField,
// TSnowScreen::ForEachField): the hash that two machines and a replay compare, and the name of
// the first field in which two matches differ. Saving a match is a copy of the TMatch, restoring
// it an assignment.

#include <cstdint>
#include <string>

#include "core/match/MatchUnit.h"

// XXH3 of every field that decides how the match goes on (the Course fields; not the shown
// colours, which decide only the picture, nor the dimensions), taken value by value in a fixed
// byte order, so the same state hashes the same on every machine and build. Of the flakes only
// the live ones count.
std::uint64_t StateHash(const TMatch& Match);

// The first field, in the lists' order, in which A and B differ, named as "Screens[2].CursorY"
// or "Hue"; empty when they agree in every field. The shown colours count only WithPicture.
std::string FirstDifference(const TMatch& A, const TMatch& B, bool WithPicture = true);
