/*
 * Lists this machine's IPv4 addresses and words the line that tells others where to join.
 * JoinAtText uses the list it is given only when the game listens everywhere; otherwise the
 * listening address replaces it.
 */
#include "core/net/LocalAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

namespace Net {

std::vector<std::string> LanAddresses()
{
    std::vector<std::string> Found;
    ifaddrs* List = nullptr;
    // A failure looks the same to the caller as having no address.
    if (::getifaddrs(&List) != 0)
        return Found;
    for (const ifaddrs* I = List; I != nullptr; I = I->ifa_next) {
        // An interface may come without an address, so the null test must precede the family test.
        if (I->ifa_addr == nullptr || I->ifa_addr->sa_family != AF_INET || (I->ifa_flags & IFF_UP) == 0 ||
            (I->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        char Text[INET_ADDRSTRLEN] = {};
        const auto* V4 = reinterpret_cast<const sockaddr_in*>(I->ifa_addr);
        // An address found on two entries is listed once, in the order first seen.
        if (::inet_ntop(AF_INET, &V4->sin_addr, Text, sizeof Text) != nullptr &&
            std::find(Found.begin(), Found.end(), Text) == Found.end())
            Found.emplace_back(Text);
    }
    ::freeifaddrs(List);
    return Found;
}

std::string JoinAtText(const std::vector<std::string>& Lan, const std::string& ListenAddress, std::uint16_t Port)
{
    const std::string PortText = std::to_string(unsigned{Port});
    const bool Everywhere = ListenAddress.empty() || ListenAddress == "0.0.0.0";
    const std::vector<std::string> Shown = Everywhere ? Lan : std::vector<std::string>{ListenAddress};
    if (Shown.empty())
        return {};
    std::string Text = ListenAddress == "127.0.0.1" ? "A game on this machine joins at " : "A friend on your network joins at ";
    for (std::size_t I = 0; I < Shown.size() && I < 3; ++I)
        Text += (I == 0 ? "" : " or ") + Shown[I] + ":" + PortText;
    return Text;
}

}  // namespace Net
