#pragma once
// Checks a replay without a window: plays it as fast as it can and compares every stored hash.

#include <QString>
#include <string>

struct TReplayCheck {
    int ExitCode = 0;     // 0 every hash matched, 1 one differed, 2 the file cannot be played
    std::string Line;     // what to print, without a line break
};

// "Player 1 wins after 15000 ticks, state 0123456789abcdef"; at the first differing hash the
// tick it differs at; for a file that cannot be played, why.
TReplayCheck CheckReplay(const QString& FileName);
