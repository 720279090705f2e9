// The port opened by NAT-PMP: the gateway's outside address, then a mapping of the UDP port,
// removed again on Close with a lifetime of 0. The library would retry for a minute; each
// request here has its own short deadline.
#include "core/net/PortMapper.h"

#if FROSTVEL_WITH_NATPMP

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <natpmp.h>
#include <poll.h>
#include <sys/socket.h>

namespace PortMap {

namespace {

using TClock = std::chrono::steady_clock;

// The size of each answer: the library reads any datagram into a buffer of 16 bytes and does
// not look at how much came, so a shorter one is dropped before it gets there.
constexpr ssize_t AddressAnswerSize = 12;
constexpr ssize_t MappingAnswerSize = 16;
// How long the removal may hold up the end of hosting.
constexpr int CloseTimeoutMs = 500;

enum class TWait : std::uint8_t { Answer, Silence, Garbled, Refused };

class TNatPmpMapper final : public TPortMapper {
public:
    explicit TNatPmpMapper(const TNatPmpTarget& Target) : FTarget(Target) {}
    ~TNatPmpMapper() override
    {
        Close();
        if (FOpen)
            closenatpmp(&FPmp);
    }

    TResult Open(std::uint16_t Port, std::uint32_t LeaseSeconds, const std::atomic<bool>& Stop) override
    {
        TResult R = WithStatus(TStatus::NoRouter, "NAT-PMP");
        if (!FOpen) {
            if (initnatpmp(&FPmp, FTarget.Gateway ? 1 : 0, FTarget.Gateway.value_or(0)) < 0)
                return R;
            FOpen = true;
        }
        natpmpresp_t Answer{};
        if (sendpublicaddressrequest(&FPmp) < 0)
            return R;
        if (!Settle(R, Await(Answer, NATPMP_RESPTYPE_PUBLICADDRESS, FTarget.TimeoutMs, &Stop), Answer))
            return R;
        const std::string Outside = DottedAddress(Answer.pnu.publicaddress.addr.s_addr);
        const TAddressKind Kind = ClassifyAddress(Outside);
        if (Kind == TAddressKind::Invalid) {
            R.Status = TStatus::BadAnswer;
            return R;
        }
        if (sendnewportmappingrequest(&FPmp, NATPMP_PROTOCOL_UDP, Port, Port, LeaseSeconds) < 0)
            return R;
        if (!Settle(R, Await(Answer, NATPMP_RESPTYPE_UDPPORTMAPPING, FTarget.TimeoutMs, &Stop), Answer))
            return R;
        // The router may give another port outside, never none, and only for the port asked for.
        if (Answer.pnu.newportmapping.privateport != Port || Answer.pnu.newportmapping.mappedpublicport == 0) {
            R.Status = TStatus::BadAnswer;
            return R;
        }
        FMappedPort = Port;
        R.Status = Kind == TAddressKind::Public ? TStatus::Mapped : TStatus::NotPublic;
        R.Address = Outside;
        R.ExternalPort = Answer.pnu.newportmapping.mappedpublicport;
        return R;
    }

    void Close() override
    {
        if (FMappedPort == 0)
            return;
        natpmpresp_t Answer{};
        if (sendnewportmappingrequest(&FPmp, NATPMP_PROTOCOL_UDP, FMappedPort, 0, 0) >= 0)
            Await(Answer, NATPMP_RESPTYPE_UDPPORTMAPPING, CloseTimeoutMs, nullptr);
        FMappedPort = 0;
    }

private:
    static bool Settle(TResult& R, TWait Wait, const natpmpresp_t& Answer)
    {
        switch (Wait) {
        case TWait::Answer: return true;
        case TWait::Silence: R.Status = TStatus::NoRouter; break;
        case TWait::Garbled: R.Status = TStatus::BadAnswer; break;
        case TWait::Refused:
            R.Status = TStatus::Refused;
            R.Code = Answer.resultcode;
            break;
        }
        return false;
    }

    TWait Await(natpmpresp_t& Answer, std::uint16_t Type, int TimeoutMs, const std::atomic<bool>* Stop)
    {
        const ssize_t Size = Type == NATPMP_RESPTYPE_PUBLICADDRESS ? AddressAnswerSize : MappingAnswerSize;
        const TClock::time_point Deadline = TClock::now() + std::chrono::milliseconds(TimeoutMs);
        bool Garbled = false;
        for (;;) {
            unsigned char Peek[MappingAnswerSize];
            const ssize_t Came = recv(FPmp.s, Peek, sizeof Peek, MSG_PEEK | MSG_DONTWAIT);
            // The gateway's "port unreachable" is taken by the peek: no NAT-PMP there.
            if (Came < 0 && errno == ECONNREFUSED)
                return Garbled ? TWait::Garbled : TWait::Silence;
            if (Came >= 0 && Came < Size) {
                recv(FPmp.s, Peek, sizeof Peek, MSG_DONTWAIT);
                Garbled = true;
            } else {
                const int Read = readnatpmpresponseorretry(&FPmp, &Answer);
                if (Read == 0) {
                    // An answer to another request ends this one too: the library has let it go.
                    return Answer.type == Type ? TWait::Answer : TWait::Garbled;
                }
                switch (Read) {
                case NATPMP_TRYAGAIN: break;
                case NATPMP_ERR_UNSUPPORTEDVERSION:
                case NATPMP_ERR_UNSUPPORTEDOPCODE: Garbled = true; break;
                case NATPMP_ERR_UNDEFINEDERROR:
                case NATPMP_ERR_NOTAUTHORIZED:
                case NATPMP_ERR_NETWORKFAILURE:
                case NATPMP_ERR_OUTOFRESOURCES: return TWait::Refused;
                default: return Garbled ? TWait::Garbled : TWait::Silence;   // refused by the host, or given up
                }
            }
            const TClock::time_point Now = TClock::now();
            if (Now >= Deadline || (Stop != nullptr && *Stop))
                return Garbled ? TWait::Garbled : TWait::Silence;
            timeval Retry{};
            getnatpmprequesttimeout(&FPmp, &Retry);
            // Short slices, so that Stop is seen soon; never past the deadline nor the next resend.
            const auto LeftMs = std::chrono::ceil<std::chrono::milliseconds>(Deadline - Now).count();
            const long long RetryMs = std::max<long long>(0, Retry.tv_sec * 1000LL + (Retry.tv_usec + 999) / 1000);
            pollfd Socket{FPmp.s, POLLIN, 0};
            poll(&Socket, 1, static_cast<int>(std::min<long long>({LeftMs, RetryMs, 100})));
        }
    }

    TNatPmpTarget FTarget;
    natpmp_t FPmp{};
    bool FOpen = false;
    std::uint16_t FMappedPort = 0;
};

}  // namespace

std::unique_ptr<TPortMapper> MakeNatPmpMapper(const TNatPmpTarget& Target)
{
    return std::make_unique<TNatPmpMapper>(Target);
}

}  // namespace PortMap

#else

namespace PortMap {
std::unique_ptr<TPortMapper> MakeNatPmpMapper(const TNatPmpTarget&)
{
    return nullptr;
}
}  // namespace PortMap

#endif
