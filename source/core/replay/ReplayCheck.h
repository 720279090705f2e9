#pragma once
// Checks a replay without a window: plays it as fast as it can and compares every stored hash.

#include <QString>
#include <string>

struct TReplayCheck {
    // 0 every hash and the result came out as recorded, 1 one did not, 2 the file cannot be
    // played (or claims ticks after the match was decided)
    int ExitCode = 0;
    std::string Line;     // what to print, without a line break
};

// "Player 1 wins after 15000 ticks, state 0123456789abcdef"; at the first differing hash the
// tick it differs at; for another result than the recorded one, both; for a file that cannot be
// played, why.
TReplayCheck CheckReplay(const QString& FileName);
