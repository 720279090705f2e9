/*
 * Writes an ICE offer as lines of text and reads such text back strictly. DecodeOffer checks the
 * size, header and final newline first, then takes the lines in fixed order: credentials, then
 * candidates. Each candidate is parsed, written again by CandidateLine and compared with what came
 * in, so only one spelling of it is accepted. EncodeOffer does not check its fields: an offer
 * without candidates, for instance, becomes text that DecodeOffer refuses.
 */
#include "core/net/IceOffer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <charconv>
#include <netinet/in.h>

namespace Net {

namespace {

constexpr std::string_view Header = "frostvel-ice 1\n";

bool IsIceChar(char C)
{
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '+' || C == '/';
}

bool IsIceText(std::string_view Text, std::size_t Fewest, std::size_t Most)
{
    if (Text.size() < Fewest || Text.size() > Most)
        return false;
    for (const char C : Text)
        if (!IsIceChar(C))
            return false;
    return true;
}

// The order must match TCandidateKind, because DecodeCandidate casts an index here to the enum and
// CandidateLine casts it back.
constexpr std::array<std::string_view, 4> KindNames = {"host", "srflx", "prflx", "relay"};

// The address in the one form inet_ntop writes, so that decoding and encoding agree.
bool IsWrittenAddress(const std::string& Text)
{
    if (Text.empty() || Text.size() >= INET6_ADDRSTRLEN)
        return false;
    std::array<unsigned char, sizeof(in6_addr)> Binary{};
    std::array<char, INET6_ADDRSTRLEN> Again{};
    // Only IPv6 text holds a colon, so it decides the family; Binary has room for either.
    const int Family = Text.find(':') == std::string::npos ? AF_INET : AF_INET6;
    if (inet_pton(Family, Text.c_str(), Binary.data()) != 1)
        return false;
    if (inet_ntop(Family, Binary.data(), Again.data(), static_cast<socklen_t>(Again.size())) == nullptr)
        return false;
    // "2001:DB8::1" parses but comes back as "2001:db8::1", so the upper-case form is refused.
    return Text == Again.data();
}

// A decimal number without leading zeros (so that it encodes back the same) and at most Max.
template <typename T>
std::optional<T> Number(std::string_view Text, T Fewest, T Most)
{
    // Ten digits are enough for UINT32_MAX and cannot overflow the 64-bit Value. The range is
    // checked before narrowing, so port 70000 is refused instead of wrapping to 4464.
    if (Text.empty() || Text.size() > 10 || (Text.size() > 1 && Text.front() == '0'))
        return std::nullopt;
    std::uint64_t Value = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    if (Error != std::errc() || End != Text.data() + Text.size() || Value < Fewest || Value > Most)
        return std::nullopt;
    return static_cast<T>(Value);
}

// The next space-separated word of Line; empty when there is none.
std::string_view Word(std::string_view& Line)
{
    const std::size_t Space = Line.find(' ');
    const std::string_view Taken = Line.substr(0, Space);
    // A trailing space leaves Line as empty as no space at all, so "host " and "host" look alike
    // here; the comparison at the end of DecodeCandidate tells them apart.
    Line = Space == std::string_view::npos ? std::string_view() : Line.substr(Space + 1);
    return Taken;
}

std::string CandidateLine(const TIceCandidate& C);

std::optional<TIceCandidate> DecodeCandidate(std::string_view Line)
{
    const std::string_view Whole = Line;
    TIceCandidate C;
    C.Foundation = std::string(Word(Line));
    const auto Priority = Number<std::uint32_t>(Word(Line), 1, UINT32_MAX);
    C.Address = std::string(Word(Line));
    const auto Port = Number<std::uint16_t>(Word(Line), 1, UINT16_MAX);
    const std::string_view Kind = Word(Line);
    // Anything left in Line is a sixth word. The optionals must be tested before they are read
    // below.
    if (!Line.empty() || !IsIceText(C.Foundation, 1, 32) || !Priority || !Port || !IsWrittenAddress(C.Address))
        return std::nullopt;
    C.Priority = *Priority;
    C.Port = *Port;
    const auto Named = std::find(KindNames.begin(), KindNames.end(), Kind);
    if (Named == KindNames.end())
        return std::nullopt;
    C.Kind = static_cast<TCandidateKind>(Named - KindNames.begin());
    // One space between words and none at the end: only the line Encode writes.
    if (CandidateLine(C) != "c " + std::string(Whole) + "\n")
        return std::nullopt;
    return C;
}

std::string CandidateLine(const TIceCandidate& C)
{
    return "c " + C.Foundation + " " + std::to_string(C.Priority) + " " + C.Address + " " + std::to_string(C.Port) +
           " " + std::string(KindNames[static_cast<std::size_t>(C.Kind)]) + "\n";
}

} // namespace

std::string EncodeOffer(const TIceOffer& Offer)
{
    std::string Text = std::string(Header) + "u " + Offer.Ufrag + "\np " + Offer.Password + "\n";
    std::size_t Written = 0;
    for (const TIceCandidate& C : Offer.Candidates) {
        const std::string Line = CandidateLine(C);
        // Stops at the first candidate that does not fit, even if a later one is shorter, so the
        // text holds an unbroken run from the front of the list.
        if (Written == MaxOfferCandidates || Text.size() + Line.size() > MaxOfferBytes)
            break;
        Text += Line;
        ++Written;
    }
    return Text;
}

std::optional<TIceOffer> DecodeOffer(std::string_view Text)
{
    if (Text.size() > MaxOfferBytes || !Text.starts_with(Header) || !Text.ends_with('\n'))
        return std::nullopt;
    Text.remove_prefix(Header.size());
    TIceOffer Offer;
    int Line = 0;
    while (!Text.empty()) {
        // Header ends in a newline and so does the whole text, so whatever remains here has one:
        // End is always found and End + 1 stays within Text.
        const std::size_t End = Text.find('\n');
        const std::string_view Whole = Text.substr(0, End);
        Text.remove_prefix(End + 1);
        if (Whole.size() < 2 || Whole[1] != ' ')
            return std::nullopt;
        const std::string_view Rest = Whole.substr(2);
        const char Tag = Whole[0];
        // The line count enforces the order: a second "u" line, a "p" line first or a candidate
        // past the limit falls to the last branch and fails the whole offer.
        if (Line == 0 && Tag == 'u' && IsIceText(Rest, 4, 64)) {
            Offer.Ufrag = std::string(Rest);
        } else if (Line == 1 && Tag == 'p' && IsIceText(Rest, 22, 64)) {
            Offer.Password = std::string(Rest);
        } else if (Line >= 2 && Tag == 'c' && Offer.Candidates.size() < MaxOfferCandidates) {
            auto Candidate = DecodeCandidate(Rest);
            if (!Candidate)
                return std::nullopt;
            Offer.Candidates.push_back(std::move(*Candidate));
        } else {
            return std::nullopt;
        }
        ++Line;
    }
    // Also catches text that stops before the password, since candidates are taken only from the
    // third line on.
    if (Offer.Candidates.empty())
        return std::nullopt;
    return Offer;
}

} // namespace Net
