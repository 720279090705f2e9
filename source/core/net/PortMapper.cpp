/*
 * Judges dotted IPv4 addresses, tries port mappers in turn and words the outcome for the player.
 * The first mapper that opens the port ends the search, and its result carries the address and
 * port that the text quotes. Nothing is kept between calls, so the caller holds the result and the
 * winning mapper.
 */
#include "core/net/PortMapper.h"

#include <array>

namespace PortMap {

namespace {

// Reads exactly four parts from left to right with At as the cursor; empty text, a missing part or
// anything left over gives nullopt.
std::optional<std::array<unsigned, 4>> ParseDotted(std::string_view Text)
{
    std::array<unsigned, 4> Parts{};
    std::size_t At = 0;
    for (std::size_t I = 0; I < 4; ++I) {
        if (I > 0) {
            if (At >= Text.size() || Text[At] != '.')
                return std::nullopt;
            ++At;
        }
        const std::size_t Start = At;
        unsigned Value = 0;
        // Three digits at most keep Value within 999, so it cannot overflow before the range
        // check. In "1234.1.1.1" the 4 is left over and fails the dot test of the next part.
        while (At < Text.size() && At - Start < 3 && Text[At] >= '0' && Text[At] <= '9')
            Value = Value * 10 + unsigned(Text[At++] - '0');
        const std::size_t Digits = At - Start;
        // "010" would be octal to some readers: a router that sends it is not trusted to mean 10.
        if (Digits == 0 || Value > 255 || (Digits > 1 && Text[Start] == '0'))
            return std::nullopt;
        Parts[I] = Value;
    }
    if (At != Text.size())
        return std::nullopt;
    return Parts;
}

std::string PortText(std::uint16_t Port)
{
    return std::to_string(unsigned{Port});
}

std::string ByHand(std::uint16_t Port)
{
    return "a friend outside your network cannot join unless port " + PortText(Port) + " (UDP) is forwarded by hand.";
}

}  // namespace

TAddressKind ClassifyAddress(std::string_view Dotted)
{
    const auto Parts = ParseDotted(Dotted);
    if (!Parts)
        return TAddressKind::Invalid;
    const auto [A, B, C, D] = *Parts;
    (void)C;
    (void)D;
    const bool NotPublic = A == 0 || A == 10 || A == 127 || A >= 224 || (A == 100 && (B & 0xC0) == 64) ||
                           (A == 169 && B == 254) || (A == 172 && (B & 0xF0) == 16) || (A == 192 && B == 168);
    return NotPublic ? TAddressKind::NotPublic : TAddressKind::Public;
}

std::string DottedAddress(std::uint32_t NetworkOrder)
{
    // Network order puts the first number at the lowest address, so reading bytes in memory order
    // needs no swap on any host.
    const auto* Bytes = reinterpret_cast<const unsigned char*>(&NetworkOrder);
    return std::to_string(Bytes[0]) + '.' + std::to_string(Bytes[1]) + '.' + std::to_string(Bytes[2]) + '.' +
           std::to_string(Bytes[3]);
}

// Entries are dereferenced unchecked, so none may be null. Winner borrows from Mappers and is
// valid only while that element lives.
TResult OpenWithFirst(std::span<const std::unique_ptr<TPortMapper>> Mappers, std::uint16_t Port,
                      std::uint32_t LeaseSeconds, const std::atomic<bool>& Stop, TPortMapper** Winner)
{
    *Winner = nullptr;
    if (Mappers.empty())
        return WithStatus(TStatus::NotBuilt);
    TResult Best = WithStatus(TStatus::NoRouter);
    for (const auto& Mapper : Mappers) {
        if (Stop)
            break;
        TResult R = Mapper->Open(Port, LeaseSeconds, Stop);
        if (Opened(R)) {
            *Winner = Mapper.get();
            return R;
        }
        // The first failure other than NoRouter stays: NoRouter, Refused, TooSlow returns Refused.
        if (Best.Status == TStatus::NoRouter)
            Best = R;
    }
    return Best;
}

std::string OpeningText()
{
    return "Opening the port on your router...";
}

std::string ResultText(const TResult& R, std::uint16_t Port)
{
    switch (R.Status) {
    case TStatus::Mapped:
        // The friend needs the router's outside port, which may differ from Port.
        return "Your friend joins at " + R.Address + ":" + PortText(R.ExternalPort);
    case TStatus::NotPublic:
        return "Your router opened port " + PortText(R.ExternalPort) + ", but its outside address " + R.Address +
               " is not a public one (is there a second router in front of it?): " + ByHand(Port);
    case TStatus::Refused:
        return std::string("Your router did not open the port (") + R.Method + " error " + std::to_string(R.Code) +
               "): " + ByHand(Port);
    case TStatus::BadAnswer:
        return std::string("Your router's answer was not understood (") + R.Method + "): " + ByHand(Port);
    case TStatus::TooLarge:
        return std::string("Your router's answer was too large (") + R.Method + "): " + ByHand(Port);
    case TStatus::TooSlow:
        return std::string("Your router's answer was too slow (") + R.Method + "): " + ByHand(Port);
    case TStatus::NotBuilt:
        return "This build of the game cannot open ports on a router: " + ByHand(Port);
    case TStatus::LocalOnly:
        return "Hosting for this machine only: no port is opened on the router.";
    case TStatus::NoRouter:
        break;
    }
    return "No router here opens ports for games (UPnP and NAT-PMP did not answer): " + ByHand(Port);
}

}  // namespace PortMap
