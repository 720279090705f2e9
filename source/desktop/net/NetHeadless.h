#pragma once
// A network match without a window, for tests and servers: this machine's side is played by
// the computer when the settings file says so, and by nobody otherwise.

#include <QString>
#include <cstdint>
#include <string>

#include "core/net/NetProtocol.h"

struct THeadlessNetOptions {
    bool Host = false;
    QString Address;                  // host: the address to listen on (empty: all); joiner: the host
    std::uint16_t Port = Net::DefaultPort;
    std::uint32_t TickLimit = 0;      // host: end the match after so many ticks (0: when a player loses)
    bool Internet = false;            // host: on the internet, by a game code
    std::string Code;                 // joiner: the game code of a game on the internet
};

// Plays the match in the running QCoreApplication and prints the replay check's line. The exit
// status: 0 played out, 1 the games disagreed, 2 refused (versions) or no link could be made,
// 3 the connection was lost or the other player left.
int RunHeadlessNetMatch(const THeadlessNetOptions& Options);

// The match settings of the settings file, each brought into its range as at start-up, and
// the sides the computer plays there (0 none, 1, 2, 3 both).
TMatchSetup MatchSettingsFromFile(int& ComputerSides);
