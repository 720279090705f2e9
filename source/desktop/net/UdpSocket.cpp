/*
 * Wraps a non-blocking IPv4 datagram socket whose addresses and ports are in host byte order for
 * callers; the swap to and from network order happens here, at the system calls. Bind must succeed
 * before anything can be sent or received: until then Send returns false, Receive returns nothing
 * and LocalPort returns 0. The destructor closes the handle that Bind stored.
 */
#include "desktop/net/UdpSocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in SocketAddress(TIpv4 Address, std::uint16_t Port)
{
    sockaddr_in To{};
    To.sin_family = AF_INET;
    To.sin_port = htons(Port);
    To.sin_addr.s_addr = htonl(Address);
    return To;
}

} // namespace

std::string Ipv4Text(TIpv4 Address)
{
    in_addr Raw{};
    Raw.s_addr = htonl(Address);
    char Text[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &Raw, Text, sizeof Text) ? Text : std::string();
}

// An empty result means either that the interfaces could not be listed or that none qualifies.
std::vector<TIpv4> InterfaceBroadcasts()
{
    std::vector<TIpv4> Result;
    ifaddrs* List = nullptr;
    if (getifaddrs(&List) != 0)
        return Result;
    for (const ifaddrs* I = List; I; I = I->ifa_next) {
        // An entry may carry no address at all, so the pointer is tested before its family is
        // read. The broadcast address is looked at only once IFF_BROADCAST says that the entry has
        // one.
        if (!I->ifa_addr || I->ifa_addr->sa_family != AF_INET || !(I->ifa_flags & IFF_UP) ||
            !(I->ifa_flags & IFF_BROADCAST) || !I->ifa_broadaddr || I->ifa_broadaddr->sa_family != AF_INET)
            continue;
        const TIpv4 Address = ntohl(reinterpret_cast<const sockaddr_in*>(I->ifa_broadaddr)->sin_addr.s_addr);
        if (Address != Ipv4Any && std::ranges::find(Result, Address) == Result.end())
            Result.push_back(Address);
    }
    freeifaddrs(List);
    return Result;
}

TUdpSocket::~TUdpSocket()
{
    if (FHandle >= 0)
        close(FHandle);
}

bool TUdpSocket::Bind(TIpv4 Address, std::uint16_t Port, bool Shared)
{
    if (FHandle >= 0)
        return false;
    const int Handle = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (Handle < 0)
        return false;
    const int On = 1;
    const sockaddr_in At = SocketAddress(Address, Port);
    // SO_REUSEADDR has to be set before bind to have an effect on it. FHandle is assigned only
    // after all the steps succeed, so a failed Bind leaves the object closed and it can be tried
    // again.
    if (setsockopt(Handle, SOL_SOCKET, SO_BROADCAST, &On, sizeof On) != 0 ||
        (Shared && setsockopt(Handle, SOL_SOCKET, SO_REUSEADDR, &On, sizeof On) != 0) ||
        bind(Handle, reinterpret_cast<const sockaddr*>(&At), sizeof At) != 0) {
        close(Handle);
        return false;
    }
    FHandle = Handle;
    return true;
}

std::uint16_t TUdpSocket::LocalPort() const
{
    sockaddr_in At{};
    socklen_t Length = sizeof At;
    if (FHandle < 0 || getsockname(FHandle, reinterpret_cast<sockaddr*>(&At), &Length) != 0)
        return 0;
    return ntohs(At.sin_port);
}

bool TUdpSocket::Send(std::span<const std::uint8_t> Bytes, TIpv4 Address, std::uint16_t Port)
{
    if (FHandle < 0)
        return false;
    const sockaddr_in To = SocketAddress(Address, Port);
    const ssize_t Sent = sendto(FHandle, Bytes.data(), Bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&To),
                                sizeof To);
    // A refused send gives -1, which never equals the size, so a full send buffer comes back as
    // false.
    return Sent == static_cast<ssize_t>(Bytes.size());
}

std::optional<TUdpSocket::TDatagram> TUdpSocket::Receive(std::size_t MaxBytes)
{
    if (FHandle < 0)
        return std::nullopt;
    // One byte more than allowed tells a datagram that fits from one that was cut.
    std::vector<std::uint8_t> Buffer(MaxBytes + 1);
    // A flood of oversized datagrams costs at most this many reads a call.
    for (int Tries = 0; Tries < 64; ++Tries) {
        sockaddr_in From{};
        socklen_t Length = sizeof From;
        const ssize_t Got =
            recvfrom(FHandle, Buffer.data(), Buffer.size(), 0, reinterpret_cast<sockaddr*>(&From), &Length);
        if (Got < 0) {
            if (errno == EINTR)
                continue;
            // Nothing waiting, or an error the socket reports once: nothing to read now.
            return std::nullopt;
        }
        // With MaxBytes 512 the buffer holds 513: a 600-byte datagram arrives as 513 bytes and is
        // skipped, one of exactly 512 passes.
        if (static_cast<std::size_t>(Got) > MaxBytes || Length < sizeof From || From.sin_family != AF_INET)
            continue;
        Buffer.resize(static_cast<std::size_t>(Got));
        return TDatagram{ntohl(From.sin_addr.s_addr), ntohs(From.sin_port), std::move(Buffer)};
    }
    return std::nullopt;
}
