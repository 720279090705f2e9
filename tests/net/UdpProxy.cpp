// A UDP proxy for the network tests: one client on a port of 127.0.0.1 that it picks itself,
// forwarded to a server port on 127.0.0.1, each way with a seeded delay, jitter and loss.
//
//   udp-proxy SERVER_PORT ROUND_TRIP_MS JITTER_MS LOSS_PERCENT SEED
//
// It prints "proxy on port N" once it listens, and ends when its standard input closes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <queue>
#include <random>
#include <vector>

namespace {

struct TDatagram {
    std::int64_t Due;       // us
    std::uint64_t Order;    // keeps equal times in sending order
    bool ToServer;
    std::vector<char> Bytes;
    // std::priority_queue keeps its largest element on top, so ordering by std::greater<> puts the
    // datagram with the smallest Due there. Order settles ties, so two datagrams due in the same
    // microsecond do not swap places.
    bool operator>(const TDatagram& Other) const
    {
        return Due != Other.Due ? Due > Other.Due : Order > Other.Order;
    }
};

std::int64_t NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Binds to port 0 so that the system picks a free one, then reads the choice back into Address
// with getsockname. Returns -1 when the socket cannot be made or bound.
int BoundSocket(sockaddr_in& Address)
{
    const int Socket = socket(AF_INET, SOCK_DGRAM, 0);
    Address = {};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Address.sin_port = 0;
    if (Socket < 0 || bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0)
        return -1;
    socklen_t Length = sizeof Address;
    getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length);
    return Socket;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: udp-proxy SERVER_PORT ROUND_TRIP_MS JITTER_MS LOSS_PERCENT SEED\n");
        return 2;
    }
    const auto ServerPort = static_cast<std::uint16_t>(std::atoi(argv[1]));
    // Half the round trip in microseconds: 40 ms gives 40 * 500 = 20000 us for each direction.
    const std::int64_t OneWayUs = std::atoll(argv[2]) * 500;
    const std::int64_t JitterUs = std::atoll(argv[3]) * 1000;
    const double Loss = std::atof(argv[4]) / 100.0;
    std::mt19937_64 Random(std::strtoull(argv[5], nullptr, 10));

    sockaddr_in Front{}, Back{};
    // The client talks to the first socket and the server sees the second as its peer, so the
    // socket a datagram arrives on tells its direction.
    const int ClientSide = BoundSocket(Front);
    const int ServerSide = BoundSocket(Back);
    if (ClientSide < 0 || ServerSide < 0) {
        std::perror("udp-proxy");
        return 1;
    }
    sockaddr_in Server{};
    Server.sin_family = AF_INET;
    Server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Server.sin_port = htons(ServerPort);
    sockaddr_in Client{};
    bool HaveClient = false;

    std::printf("proxy on port %u\n", unsigned{ntohs(Front.sin_port)});
    // Output to a pipe is held in a buffer, so without the flush a program waiting for the port
    // would not get the line.
    std::fflush(stdout);

    std::priority_queue<TDatagram, std::vector<TDatagram>, std::greater<>> InFlight;
    std::uint64_t Order = 0;
    std::uniform_real_distribution<double> Chance(0, 1);
    std::vector<char> Buffer(65536);
    for (;;) {
        int Timeout = -1;
        // Rounds the wait up to whole milliseconds: 300 us left gives 1299 / 1000 = 1. Rounded
        // down it would be 0, and the loop would spin until the time came.
        if (!InFlight.empty())
            Timeout = static_cast<int>(std::max<std::int64_t>(0, (InFlight.top().Due - NowUs() + 999) / 1000));
        pollfd Fds[3] = {{ClientSide, POLLIN, 0}, {ServerSide, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        poll(Fds, 3, Timeout);
        // Any event counts, since a closed pipe may report only POLLHUP; read then returns 0 and
        // ends the program.
        if (Fds[2].revents != 0) {
            char Byte;
            if (read(STDIN_FILENO, &Byte, 1) <= 0)
                return 0;
        }
        for (int Side = 0; Side < 2; ++Side) {
            if ((Fds[Side].revents & POLLIN) == 0)
                continue;
            sockaddr_in From{};
            socklen_t Length = sizeof From;
            const ssize_t Got = recvfrom(Fds[Side].fd, Buffer.data(), Buffer.size(), 0,
                                         reinterpret_cast<sockaddr*>(&From), &Length);
            if (Got < 0)
                continue;
            if (Side == 0) {
                // The first sender stays the client for the whole run. Others are dropped before a
                // random number is drawn, so they do not shift the seeded sequence.
                if (!HaveClient) {
                    Client = From;
                    HaveClient = true;
                } else if (From.sin_port != Client.sin_port || From.sin_addr.s_addr != Client.sin_addr.s_addr) {
                    continue;
                }
            }
            if (Chance(Random) < Loss)
                continue;
            // Adds 0 to JitterUs - 1 us; with no jitter the remainder by zero is avoided and
            // nothing is drawn. A later datagram with a smaller draw can overtake an earlier one.
            const std::int64_t Jitter =
                JitterUs > 0 ? static_cast<std::int64_t>(Random() % static_cast<std::uint64_t>(JitterUs)) : 0;
            InFlight.push(TDatagram{NowUs() + OneWayUs + Jitter, Order++, Side == 0,
                                    std::vector<char>(Buffer.begin(), Buffer.begin() + Got)});
        }
        const std::int64_t Now = NowUs();
        while (!InFlight.empty() && InFlight.top().Due <= Now) {
            // D refers to the element inside the queue, so pop has to wait until the bytes are
            // sent.
            const TDatagram& D = InFlight.top();
            if (D.ToServer)
                sendto(ServerSide, D.Bytes.data(), D.Bytes.size(), 0, reinterpret_cast<const sockaddr*>(&Server),
                       sizeof Server);
            else if (HaveClient)
                sendto(ClientSide, D.Bytes.data(), D.Bytes.size(), 0, reinterpret_cast<const sockaddr*>(&Client),
                       sizeof Client);
            InFlight.pop();
        }
    }
}
