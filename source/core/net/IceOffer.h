#pragma once
// What one game tells the other through the meeting server so that ICE can find a way between
// them: its credentials and its candidate addresses, as lines of text:
//   frostvel-ice 1
//   u UFRAG
//   p PASSWORD
//   c FOUNDATION PRIORITY ADDRESS PORT host|srflx|prflx|relay    (1..MaxOfferCandidates lines)
// Anyone can write to the meeting server, so the decoder is strict and bounded: it takes only
// what Encode gives back byte for byte, and nothing longer than MaxOfferBytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Net {

inline constexpr std::size_t MaxOfferBytes = 2048;
inline constexpr std::size_t MaxOfferCandidates = 16;

enum class TCandidateKind : std::uint8_t { Host, ServerReflexive, PeerReflexive, Relayed };

struct TIceCandidate {
    std::string Foundation;   // 1..32 ICE characters
    std::uint32_t Priority = 0;
    std::string Address;      // an IPv4 or IPv6 address in its usual written form
    std::uint16_t Port = 0;   // 1..65535
    TCandidateKind Kind = TCandidateKind::Host;
    friend bool operator==(const TIceCandidate&, const TIceCandidate&) = default;
};

struct TIceOffer {
    std::string Ufrag;        // 4..64 ICE characters (letters, digits, + and /)
    std::string Password;     // 22..64 ICE characters
    std::vector<TIceCandidate> Candidates;
    friend bool operator==(const TIceOffer&, const TIceOffer&) = default;
};

// The offer as text. Candidates past MaxOfferCandidates, or that would make the text longer
// than MaxOfferBytes, are left out (the first ones are the ones that matter: callers put them
// in order of preference).
std::string EncodeOffer(const TIceOffer& Offer);
// Nothing for anything Encode would not have written.
std::optional<TIceOffer> DecodeOffer(std::string_view Text);

} // namespace Net
