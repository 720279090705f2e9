#pragma once
// Routers for the tests, on the loopback interface only: a UPnP router (its description and
// the SOAP actions GetExternalIPAddress, AddPortMapping and DeletePortMapping over HTTP) on a
// port it picked, and a NAT-PMP gateway on port 5351 of a loopback address it could bind. Each
// answers on a thread of its own as the test scripted it, and records what it was asked.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class TFakeUpnpRouter {
public:
    TFakeUpnpRouter();
    ~TFakeUpnpRouter();
    TFakeUpnpRouter(const TFakeUpnpRouter&) = delete;
    TFakeUpnpRouter& operator=(const TFakeUpnpRouter&) = delete;

    // Begins to answer by the script below, set before; the address of the router's description.
    std::string Start();

    std::string OutsideAddress = "203.0.113.7";
    int AddError = 0;                 // AddPortMapping answers this UPnP error (0: maps)
    int AddErrorWithLease = 0;        // ... only for a mapping with a lease
    bool DescribeNoConnection = false;   // the description lists no WANIPConnection
    bool GarbageDescription = false;     // seeded bytes in place of the description
    bool GarbageActions = false;         // seeded bytes in place of every SOAP answer
    // Answers that never end: a head, then bytes as fast as they are taken (Endless), or one
    // byte every 20 ms (Trickle), until the reader hangs up.
    enum class TStream : std::uint8_t { None, Endless, Trickle };
    TStream DescriptionStream = TStream::None;
    TStream ActionStream = TStream::None;
    // Bytes of such answers sent, and whether the reader hung up on the last one.
    std::size_t Streamed() const { return FStreamed; }
    bool HungUp() const { return FHungUp; }

    struct TAction {
        std::string Name;
        std::map<std::string, std::string> Arguments;
    };
    std::vector<TAction> Actions() const;
    // "port/protocol" of the mappings the router holds now.
    std::set<std::string> Mappings() const;

private:
    void Serve();
    std::string Answer(const std::string& Request);
    void Stream(int Client, TStream How);
    std::atomic<std::size_t> FStreamed{0};
    std::atomic<bool> FHungUp{false};
    int FListen = -1;
    std::uint16_t FPort = 0;
    std::atomic<bool> FStop{false};
    mutable std::mutex FLock;
    std::vector<TAction> FActions;
    std::set<std::string> FMappings;
    std::uint32_t FSeed = 20240613;
    std::thread FThread;
};

class TFakeNatPmpGateway {
public:
    TFakeNatPmpGateway();
    ~TFakeNatPmpGateway();
    TFakeNatPmpGateway(const TFakeNatPmpGateway&) = delete;
    TFakeNatPmpGateway& operator=(const TFakeNatPmpGateway&) = delete;

    // Begins to answer by the script below, set before. False when no loopback address could
    // have port 5351 (other programs hold all that were tried).
    bool Start();
    // The gateway's address in network byte order, as the mapper takes it.
    std::uint32_t Address() const { return FAddress; }
    std::string AddressText() const;

    enum class TMode : std::uint8_t { Answer, Silent, Garbage, Short };
    TMode Mode = TMode::Answer;
    std::uint32_t OutsideAddress = 0;   // network byte order; 203.0.113.7 unless set
    std::uint16_t ResultCode = 0;       // answers with this NAT-PMP result code
    std::uint16_t PortOffset = 0;       // the outside port is the inside one plus this

    // The inside UDP ports mapped now, and every mapping request as (inside port, lifetime).
    std::set<std::uint16_t> Mappings() const;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> Requests() const;

private:
    void Serve();
    int FSocket = -1;
    std::uint32_t FAddress = 0;
    std::atomic<bool> FStop{false};
    mutable std::mutex FLock;
    std::set<std::uint16_t> FMappings;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> FRequests;
    std::thread FThread;
};
