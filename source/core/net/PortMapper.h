#pragma once
// Opening the hosting port on the router, by UPnP or NAT-PMP, so that a friend outside the local
// network can reach the game; and what the player reads about it. Everything the router sends is
// outside input: its address is taken only as a dotted IPv4 address, and only as text.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace PortMap {

enum class TStatus : std::uint8_t {
    Mapped,       // the port is open at a public address
    NotPublic,    // open, but the router's own outside address is a private one (a second router)
    NoRouter,     // nothing answered
    Refused,      // the router answered with an error
    BadAnswer,    // the router answered with something that is no usable answer
    TooLarge,     // the router's answer was longer than any answer of use
    TooSlow,      // the router's answer did not come whole in time
    NotBuilt,     // this build opens no ports
    LocalOnly,    // hosting for this machine only: nothing to open
};

struct TResult {
    TStatus Status = TStatus::NoRouter;
    std::string Address;              // Mapped, NotPublic: the router's outside address, dotted
    std::uint16_t ExternalPort = 0;   // Mapped, NotPublic: the port there
    int Code = 0;                     // Refused: the router's error code
    const char* Method = "";          // "UPnP", "NAT-PMP"
};

inline TResult WithStatus(TStatus Status, const char* Method = "")
{
    TResult R;
    R.Status = Status;
    R.Method = Method;
    return R;
}

inline bool Opened(const TResult& R) { return R.Status == TStatus::Mapped || R.Status == TStatus::NotPublic; }

enum class TAddressKind : std::uint8_t { Public, NotPublic, Invalid };
// Four decimal numbers 0..255 with dots between and nothing else (no leading zeros); "not
// public" for addresses no friend on the internet can reach: 0/8, 10/8, 100.64/10 (a carrier's
// NAT), 127/8, 169.254/16, 172.16/12, 192.168/16, multicast and above.
TAddressKind ClassifyAddress(std::string_view Dotted);
// The dotted form of an address in network byte order.
std::string DottedAddress(std::uint32_t NetworkOrder);

class TPortMapper {
public:
    TPortMapper() = default;
    virtual ~TPortMapper() = default;
    TPortMapper(const TPortMapper&) = delete;
    TPortMapper& operator=(const TPortMapper&) = delete;
    // Opens (or renews) the UDP port Port, the same port outside where the router allows it,
    // for LeaseSeconds. Blocks for the mapper's time-out at most; gives up early when Stop is set.
    virtual TResult Open(std::uint16_t Port, std::uint32_t LeaseSeconds, const std::atomic<bool>& Stop) = 0;
    // Removes what Open opened, if anything; bounded by the mapper's time-out.
    virtual void Close() = 0;
};

// UPnP: the router's description at DescriptionUrl, or, when empty, the first router that
// answers discovery within DiscoverMs. InternalClient: this machine's address for the router
// (empty: the one the router was reached from). Nothing when this build has no UPnP.
// Each answer is read with a cap on its size and on its time (the description, each action).
struct TUpnpTarget {
    std::string DescriptionUrl;
    int DiscoverMs = 2000;
    std::string InternalClient;
    int StepTimeoutMs = 3000;
    std::size_t MaxAnswerBytes = 64 * 1024;
};
std::unique_ptr<TPortMapper> MakeUpnpMapper(const TUpnpTarget& Target);

// NAT-PMP: the gateway at Gateway (network byte order, port 5351), or, when not given, the
// default route's. TimeoutMs bounds each request. Nothing when this build has no NAT-PMP.
struct TNatPmpTarget {
    std::optional<std::uint32_t> Gateway;
    int TimeoutMs = 2000;
};
std::unique_ptr<TPortMapper> MakeNatPmpMapper(const TNatPmpTarget& Target);

// Opens with the first mapper that opens the port; *Winner is that one, or null. When none
// does, the result says the most telling of their reasons (an answer beats silence).
TResult OpenWithFirst(std::span<const std::unique_ptr<TPortMapper>> Mappers, std::uint16_t Port,
                      std::uint32_t LeaseSeconds, const std::atomic<bool>& Stop, TPortMapper** Winner);

// What the player reads while the port is being opened, and after.
std::string OpeningText();
std::string ResultText(const TResult& Result, std::uint16_t Port);

}  // namespace PortMap
