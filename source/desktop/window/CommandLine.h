#pragma once
// The game's command line. Parsing only: what to do with it is main's business, and nothing
// here needs a display, so --help and --version answer anywhere.

#include <QString>
#include <QStringList>

#include "desktop/net/NetHeadless.h"

struct TCommandLine {
    // False: do not start the game; print Output to standard output and Error to standard
    // error, and end with ExitCode.
    bool Play = true;
    int ExitCode = 0;
    QString Output;
    QString Error;
    // --replay FILE: the window opens and plays it. --check-replay FILE: main plays it without
    // a window and prints what came of it.
    QString ReplayFile = {};
    QString CheckReplayFile = {};
    // --host [[ADDRESS:]PORT] or --join HOST[:PORT]: a match over the network; --headless plays
    // it without a window; --max-ticks N ends the host's match after N ticks.
    bool Network = false;
    bool Headless = false;
    THeadlessNetOptions Net = {};
};

// Arguments as main received them, the program's name first. Unknown options and stray
// arguments end with status 2 and a line that says which. Qt's own options (-platform,
// -display, ...) are accepted and left for the application to read.
TCommandLine ParseCommandLine(const QStringList& Arguments);
