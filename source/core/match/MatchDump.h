#pragma once
// A match's state as text, for a bug report: the settings, the random state, each playfield's
// counts and cursor, its flakes and its cells as a picture ("#" ground, "=" surface, "*" snow,
// "." space, "~" ice).

#include <cstdint>
#include <string>

#include "core/match/MatchUnit.h"

std::string DumpMatch(const TMatch& Match, std::uint32_t Tick);
