#pragma once
// "HOST[:PORT]" as a player types it: a name, an IPv4 address, or an IPv6 address in brackets
// ("[::1]:24650"); a bare IPv6 address takes the default port.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct THostPort {
    std::string Host;
    std::uint16_t Port = 0;
};

// Nothing for an empty host, a port that is not a number in 1..65535, or stray brackets.
// AllowPortZero: a host may listen on port 0 (any free port); a joiner never connects to it.
std::optional<THostPort> ParseHostPort(std::string_view Text, std::uint16_t DefaultPort, bool AllowPortZero = false);
// A port alone, "24650".
std::optional<std::uint16_t> ParsePort(std::string_view Text, bool AllowZero = false);
