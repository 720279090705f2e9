// Any bytes as an offer from the meeting server, or as a code a player typed: the offer decoder
// takes only what it encodes back byte for byte, never more than the limits, and a code it
// takes is one of the alphabet's.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/net/GameCode.h"
#include "core/net/IceOffer.h"

namespace {

void Require(bool Condition, const char* What)
{
    if (!Condition) {
        std::fprintf(stderr, "%s\n", What);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    if (const auto Offer = Net::DecodeOffer(Text)) {
        Require(Size <= Net::MaxOfferBytes, "took an offer longer than the limit");
        Require(!Offer->Candidates.empty() && Offer->Candidates.size() <= Net::MaxOfferCandidates,
                "took an offer with no candidate or too many");
        Require(Net::EncodeOffer(*Offer) == Text, "not encoded back as it came");
    }
    if (const auto Code = Net::ParseGameCode(Text)) {
        Require(Code->size() == Net::GameCodeLength, "a code of another length");
        Require(Code->find_first_not_of(Net::GameCodeAlphabet) == std::string_view::npos, "a character outside the alphabet");
    }
    return 0;
}
