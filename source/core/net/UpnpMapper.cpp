// The port opened by UPnP: the router's description (found by discovery, or given), its outside
// address, then a mapping of the UDP port that is deleted again on Close.
#include "core/net/PortMapper.h"

#if FROSTVEL_WITH_UPNP

#include <cstring>
#include <miniupnpc.h>
#include <upnpcommands.h>

namespace PortMap {

namespace {

// UPnP's error for a router that keeps mappings only without a lease.
constexpr int OnlyPermanentLeases = 725;

class TUpnpMapper final : public TPortMapper {
public:
    explicit TUpnpMapper(const TUpnpTarget& Target) : FTarget(Target) {}
    ~TUpnpMapper() override
    {
        Close();
        if (FHaveRouter)
            FreeUPNPUrls(&FUrls);
    }

    TResult Open(std::uint16_t Port, std::uint32_t LeaseSeconds, const std::atomic<bool>& Stop) override
    {
        TResult R = WithStatus(TStatus::NoRouter, "UPnP");
        if (!FHaveRouter && !FindRouter())
            return R;
        if (Stop)
            return R;
        char Outside[64] = {};   // the library writes 16 at most
        const int Asked = UPNP_GetExternalIPAddress(FUrls.controlURL, FData.first.servicetype, Outside);
        Outside[sizeof Outside - 1] = '\0';
        if (Asked != UPNPCOMMAND_SUCCESS)
            return Failed(R, Asked);
        const TAddressKind Kind = ClassifyAddress(Outside);
        if (Kind == TAddressKind::Invalid) {
            R.Status = TStatus::BadAnswer;
            return R;
        }
        const std::string PortText = std::to_string(unsigned{Port});
        const std::string Client = FTarget.InternalClient.empty() ? std::string(FLanAddress) : FTarget.InternalClient;
        const std::string Lease = std::to_string(LeaseSeconds);
        int Added = UPNP_AddPortMapping(FUrls.controlURL, FData.first.servicetype, PortText.c_str(), PortText.c_str(),
                                        Client.c_str(), "Frostvel", "UDP", nullptr, Lease.c_str());
        if (Added == OnlyPermanentLeases)
            Added = UPNP_AddPortMapping(FUrls.controlURL, FData.first.servicetype, PortText.c_str(),
                                        PortText.c_str(), Client.c_str(), "Frostvel", "UDP", nullptr, "0");
        if (Added != UPNPCOMMAND_SUCCESS)
            return Failed(R, Added);
        FMappedPort = PortText;
        R.Status = Kind == TAddressKind::Public ? TStatus::Mapped : TStatus::NotPublic;
        R.Address = Outside;
        R.ExternalPort = Port;
        return R;
    }

    void Close() override
    {
        if (FMappedPort.empty())
            return;
        UPNP_DeletePortMapping(FUrls.controlURL, FData.first.servicetype, FMappedPort.c_str(), "UDP", nullptr);
        FMappedPort.clear();
    }

private:
    bool FindRouter()
    {
        int Found = 0;
        if (!FTarget.DescriptionUrl.empty()) {
            Found = UPNP_GetIGDFromUrl(FTarget.DescriptionUrl.c_str(), &FUrls, &FData, FLanAddress, sizeof FLanAddress);
        } else {
            int Error = 0;
            UPNPDev* Devices = upnpDiscover(FTarget.DiscoverMs, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &Error);
            if (Devices == nullptr)
                return false;
            // 1: a router connected to the internet; 2 and 3 fill the URLs too but are of no use.
            Found = UPNP_GetValidIGD(Devices, &FUrls, &FData, FLanAddress, sizeof FLanAddress);
            freeUPNPDevlist(Devices);
            if (Found > 1) {
                FreeUPNPUrls(&FUrls);
                Found = 0;
            }
        }
        FLanAddress[sizeof FLanAddress - 1] = '\0';
        if (Found != 1)
            return false;
        // A device that is no router has no connection service to ask.
        if (FData.first.servicetype[0] == '\0' || FUrls.controlURL == nullptr || FUrls.controlURL[0] == '\0') {
            FreeUPNPUrls(&FUrls);
            return false;
        }
        FHaveRouter = true;
        return true;
    }

    static TResult Failed(TResult R, int Code)
    {
        // Positive: the router's UPnP error; negative: no well-formed answer at all.
        R.Status = Code > 0 ? TStatus::Refused : TStatus::BadAnswer;
        R.Code = Code;
        return R;
    }

    TUpnpTarget FTarget;
    UPNPUrls FUrls{};
    IGDdatas FData{};
    char FLanAddress[64] = {};
    bool FHaveRouter = false;
    std::string FMappedPort;
};

}  // namespace

std::unique_ptr<TPortMapper> MakeUpnpMapper(const TUpnpTarget& Target)
{
    return std::make_unique<TUpnpMapper>(Target);
}

}  // namespace PortMap

#else

namespace PortMap {
std::unique_ptr<TPortMapper> MakeUpnpMapper(const TUpnpTarget&)
{
    return nullptr;
}
}  // namespace PortMap

#endif
