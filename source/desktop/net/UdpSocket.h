#pragma once
// One IPv4 UDP socket on plain POSIX calls: non-blocking, closed on exec, broadcast allowed.
// The game needs no more than this for finding games on the local network, and Qt's network
// module would cost every start its libraries.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// An IPv4 address in host byte order.
using TIpv4 = std::uint32_t;
constexpr TIpv4 Ipv4Any = 0;
constexpr TIpv4 Ipv4Loopback = 0x7F000001u;
constexpr TIpv4 Ipv4Broadcast = 0xFFFFFFFFu;

std::string Ipv4Text(TIpv4 Address);

// The broadcast addresses of this machine's IPv4 interfaces that are up, without repeats.
std::vector<TIpv4> InterfaceBroadcasts();

class TUdpSocket {
public:
    struct TDatagram {
        TIpv4 Address = 0;
        std::uint16_t Port = 0;
        std::vector<std::uint8_t> Bytes;
    };

    TUdpSocket() = default;
    ~TUdpSocket();
    TUdpSocket(const TUdpSocket&) = delete;
    TUdpSocket& operator=(const TUdpSocket&) = delete;

    // Opens and binds the socket (Port 0: any free one). Shared: several sockets may bind one
    // port, and a broadcast reaches each. False when it cannot be had.
    bool Bind(TIpv4 Address, std::uint16_t Port, bool Shared = false);
    bool IsOpen() const { return FHandle >= 0; }
    int Handle() const { return FHandle; }
    std::uint16_t LocalPort() const;

    // Sends without waiting; a datagram the system cannot take now is dropped, as UDP may.
    bool Send(std::span<const std::uint8_t> Bytes, TIpv4 Address, std::uint16_t Port);
    // The next datagram waiting, if any. A datagram longer than MaxBytes is taken off the
    // queue and skipped, never cut short into something that might look well-formed. Nothing
    // when none is waiting, or after skipping many (the rest stay readable for the next call).
    std::optional<TDatagram> Receive(std::size_t MaxBytes);

private:
    int FHandle = -1;
};
