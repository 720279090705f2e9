#pragma once
// Finding games hosted on the local network: a joiner broadcasts a question, every game that
// is hosting answers with its version, its port and its machine's name. Both datagrams are
// small and fixed; anything else is not an answer.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Lan {

// The port the hosts listen on for the question (the game's port is in the answer).
constexpr std::uint16_t DiscoveryPort = 24651;
constexpr std::size_t MaxNameBytes = 63;

struct TAnswer {
    std::uint32_t GameVersion = 0;
    std::uint16_t RulesVersion = 0;
    std::uint16_t GamePort = 0;
    std::string Name;                  // at most MaxNameBytes, printable ASCII
    friend bool operator==(const TAnswer&, const TAnswer&) = default;
};

std::vector<std::uint8_t> Question();
bool IsQuestion(std::span<const std::uint8_t> Datagram);
std::vector<std::uint8_t> EncodeAnswer(const TAnswer& Answer);
std::optional<TAnswer> DecodeAnswer(std::span<const std::uint8_t> Datagram);

} // namespace Lan
