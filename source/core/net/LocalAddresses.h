#pragma once
// The addresses a friend on the local network can join this machine at, and how a host says so.

#include <cstdint>
#include <string>
#include <vector>

namespace Net {

// This machine's IPv4 addresses on interfaces that are up, loopback left out, dotted.
std::vector<std::string> LanAddresses();

// "A friend on your network joins at 192.168.1.20:24650 or 10.0.0.3:24650"; a game that listens
// on one address names that one; empty with none known. Three addresses at most.
std::string JoinAtText(const std::vector<std::string>& Lan, const std::string& ListenAddress, std::uint16_t Port);

}  // namespace Net
