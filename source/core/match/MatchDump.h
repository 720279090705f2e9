#pragma once
// A match's state as text, for a bug report: every field that decides how it goes on, named as
// in the code (TMatch::ForEachField, TSnowScreen::ForEachField): the match's values and random
// state, each playfield's values, its live flakes, its cells as a picture ("#" ground,
// "=" surface, "*" snow, "." space, "~" ice) and the colours of its settled snow.

#include <cstdint>
#include <string>

#include "core/match/MatchUnit.h"

std::string DumpMatch(const TMatch& Match, std::uint32_t Tick);
