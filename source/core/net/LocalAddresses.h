#pragma once
// The addresses a friend on the local network can join this machine at, and the text a host
// waits with.

#include <cstdint>
#include <string>
#include <vector>

namespace Net {

// This machine's IPv4 addresses on interfaces that are up, loopback left out, dotted.
std::vector<std::string> LanAddresses();

// "Waiting for a player to join at 192.168.1.20:24650 or 10.0.0.3:24650"; a game that listens
// on one address names that one; with none known, the port alone. Three addresses at most.
std::string WaitingToJoinText(const std::vector<std::string>& Lan, const std::string& ListenAddress,
                              std::uint16_t Port);

}  // namespace Net
