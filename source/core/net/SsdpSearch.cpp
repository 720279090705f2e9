/*
 * Sends one multicast search per target from a single UDP socket, then gathers answers on that
 * socket until the deadline, a stop request or a full list ends the wait. Each datagram goes
 * through the header parser, which yields a plain HTTP URL or an empty string, and the search
 * keeps those it has not seen. Socket and list are local to one search, which blocks its caller
 * meanwhile.
 */
#include "core/net/SsdpSearch.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace PortMap {

namespace {

using TClock = std::chrono::steady_clock;

constexpr const char* SsdpGroup = "239.255.255.250";
constexpr std::uint16_t SsdpPort = 1900;
constexpr const char* SearchTargets[] = {
    "urn:schemas-upnp-org:device:InternetGatewayDevice:1",
    "urn:schemas-upnp-org:device:InternetGatewayDevice:2",
    "urn:schemas-upnp-org:service:WANIPConnection:1",
    "urn:schemas-upnp-org:service:WANPPPConnection:1",
};

std::string Lowered(std::string Text)
{
    for (char& C : Text)
        C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return Text;
}

}  // namespace

std::string SsdpLocation(const std::string& Answer)
{
    if (Answer.compare(0, 9, "HTTP/1.1 ") != 0 && Answer.compare(0, 9, "HTTP/1.0 ") != 0)
        return {};
    std::size_t At = 0;
    // Starting from the first line break skips the status line. The break found next ends the
    // current line and leads to the one after it; a last line without a break runs to the end of
    // the text.
    while ((At = Answer.find("\r\n", At)) != std::string::npos) {
        At += 2;
        const std::size_t End = Answer.find("\r\n", At);
        const std::string Line = Answer.substr(At, End == std::string::npos ? std::string::npos : End - At);
        const std::size_t Colon = Line.find(':');
        if (Colon == std::string::npos || Lowered(Line.substr(0, Colon)) != "location")
            continue;
        std::string Value = Line.substr(Colon + 1);
        // A value of blanks only is emptied here; the next erase then starts at npos + 1, which
        // wraps to 0.
        Value.erase(0, Value.find_first_not_of(" \t"));
        Value.erase(Value.find_last_not_of(" \t") + 1);
        return Value.compare(0, 7, "http://") == 0 ? Value : std::string();
    }
    return {};
}

std::vector<std::string> SearchRouters(int WaitMs, const std::atomic<bool>& Stop, std::size_t MostRouters)
{
    std::vector<std::string> Found;
    const int Socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (Socket < 0)
        return Found;
    // Routers sit one hop away at most.
    const unsigned char Hops = 2;
    ::setsockopt(Socket, IPPROTO_IP, IP_MULTICAST_TTL, &Hops, sizeof Hops);
    sockaddr_in Group{};
    Group.sin_family = AF_INET;
    Group.sin_port = htons(SsdpPort);
    ::inet_pton(AF_INET, SsdpGroup, &Group.sin_addr);
    bool SentAny = false;
    for (const char* Target : SearchTargets) {
        const std::string Search = std::string("M-SEARCH * HTTP/1.1\r\nHOST: ") + SsdpGroup + ":1900\r\n"
                                   "MAN: \"ssdp:discover\"\r\nMX: 2\r\nST: " + Target + "\r\n\r\n";
        // One search sent in full is enough to wait for answers; if none was, the receive loop is
        // skipped.
        SentAny |= ::sendto(Socket, Search.data(), Search.size(), 0, reinterpret_cast<const sockaddr*>(&Group),
                            sizeof Group) == static_cast<ssize_t>(Search.size());
    }
    const auto Deadline = TClock::now() + std::chrono::milliseconds(WaitMs);
    char Buffer[2048];
    while (SentAny && !Stop && Found.size() < MostRouters) {
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now()).count();
        if (Left <= 0)
            break;
        pollfd Wait{Socket, POLLIN, 0};
        // Waits in slices of at most 100 ms so that Stop is noticed soon: 250 ms without an answer
        // pass as about 100, 100 and 50.
        if (::poll(&Wait, 1, static_cast<int>(std::min<long long>(Left, 100))) <= 0)
            continue;
        const ssize_t Got = ::recv(Socket, Buffer, sizeof Buffer, 0);
        if (Got <= 0)
            continue;
        const std::string Location = SsdpLocation(std::string(Buffer, static_cast<std::size_t>(Got)));
        if (!Location.empty() && Location.size() < 512 && std::find(Found.begin(), Found.end(), Location) == Found.end())
            Found.push_back(Location);
    }
    ::close(Socket);
    return Found;
}

}  // namespace PortMap
