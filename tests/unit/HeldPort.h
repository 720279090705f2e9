#pragma once
// A loopback port that a test holds without answering on it: bound, never listened on or read,
// so a connection to it is refused (TCP) or a datagram to it goes unanswered (UDP).

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class THeldPort {
public:
    explicit THeldPort(int Type) : Socket(socket(AF_INET, Type, 0))
    {
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t Size = sizeof Address;
        if (Socket >= 0 && bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0 &&
            getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Size) == 0)
            Number = ntohs(Address.sin_port);
    }
    ~THeldPort()
    {
        if (Socket >= 0)
            close(Socket);
    }
    THeldPort(const THeldPort&) = delete;
    THeldPort& operator=(const THeldPort&) = delete;

    // 0 when no port could be held.
    std::uint16_t Port() const { return Number; }

private:
    int Socket;
    std::uint16_t Number = 0;
};
