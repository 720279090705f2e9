// The port opened by UPnP: the router's description (found by discovery, or given), its outside
// address, then a mapping of the UDP port that is deleted again on Close. Every answer is read
// with a cap on its size and its time; past either, that router counts as not answering.
#include "core/net/PortMapper.h"

#if FROSTVEL_WITH_UPNP

#include <miniupnpc.h>
#include <upnpreplyparse.h>

#include "core/net/BoundedHttp.h"
#include "core/net/SsdpSearch.h"

namespace PortMap {

namespace {

// UPnP's error for a router that keeps mappings only without a lease.
constexpr int OnlyPermanentLeases = 725;

// What a request's fault means for the player: silence, or an answer of no use.
TStatus StatusOf(THttpFault Fault)
{
    switch (Fault) {
    case THttpFault::TooLarge: return TStatus::TooLarge;
    case THttpFault::TooSlow: return TStatus::TooSlow;
    case THttpFault::NotUnderstood: return TStatus::BadAnswer;
    case THttpFault::NoAnswer:
    case THttpFault::None: break;
    }
    return TStatus::NoRouter;
}

// The router's answer to one action, its values by name.
class TSoapReply {
public:
    explicit TSoapReply(const std::string& Body) { ParseNameValue(Body.data(), static_cast<int>(Body.size()), &FData); }
    ~TSoapReply() { ClearNameValueList(&FData); }
    TSoapReply(const TSoapReply&) = delete;
    TSoapReply& operator=(const TSoapReply&) = delete;
    std::string Value(const char* Name)
    {
        const char* Found = GetValueFromNameValueList(&FData, Name);
        return Found != nullptr ? std::string(Found) : std::string();
    }

private:
    NameValueParserData FData{};
};

// The miniupnpc library reads what a router sends without any bound on its size or on its time,
// so the game asks the router itself, with both bounded, and leaves only the parsing of what
// came to the library.
class TUpnpMapper final : public TPortMapper {
public:
    explicit TUpnpMapper(const TUpnpTarget& Target) : FTarget(Target)
    {
        FLimits.MaxBytes = Target.MaxAnswerBytes;
        FLimits.TimeoutMs = Target.StepTimeoutMs;
    }
    ~TUpnpMapper() override
    {
        Close();
        if (FHaveRouter)
            FreeUPNPUrls(&FUrls);
    }

    TResult Open(std::uint16_t Port, std::uint32_t LeaseSeconds, const std::atomic<bool>& Stop) override
    {
        TResult R = WithStatus(TStatus::NoRouter, "UPnP");
        if (!FHaveRouter) {
            R.Status = FindRouter(Stop);
            if (!FHaveRouter)
                return R;
        }
        if (Stop)
            return R;
        std::string Outside;
        if (!Act("GetExternalIPAddress", "", Stop, R, "NewExternalIPAddress", &Outside))
            return R;
        const TAddressKind Kind = ClassifyAddress(Outside);
        if (Kind == TAddressKind::Invalid) {
            R.Status = TStatus::BadAnswer;
            return R;
        }
        const std::string PortText = std::to_string(unsigned{Port});
        const std::string Client = FTarget.InternalClient.empty() ? FLanAddress : FTarget.InternalClient;
        const auto Mapping = [&](const std::string& Lease) {
            return "<NewRemoteHost></NewRemoteHost><NewExternalPort>" + PortText +
                   "</NewExternalPort><NewProtocol>UDP</NewProtocol><NewInternalPort>" + PortText +
                   "</NewInternalPort><NewInternalClient>" + Client +
                   "</NewInternalClient><NewEnabled>1</NewEnabled><NewPortMappingDescription>Frostvel"
                   "</NewPortMappingDescription><NewLeaseDuration>" + Lease + "</NewLeaseDuration>";
        };
        bool Added = Act("AddPortMapping", Mapping(std::to_string(LeaseSeconds)), Stop, R);
        if (!Added && R.Status == TStatus::Refused && R.Code == OnlyPermanentLeases) {
            R = WithStatus(TStatus::NoRouter, "UPnP");
            Added = Act("AddPortMapping", Mapping("0"), Stop, R);
        }
        if (!Added)
            return R;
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
        const std::atomic<bool> Go{false};
        TResult Ignored;
        Act("DeletePortMapping",
            "<NewRemoteHost></NewRemoteHost><NewExternalPort>" + FMappedPort +
                "</NewExternalPort><NewProtocol>UDP</NewProtocol>",
            Go, Ignored);
        FMappedPort.clear();
    }

private:
    // The router's description at the target's URL, or the first one of those discovery finds
    // that has a connection service; how the search ended when none.
    TStatus FindRouter(const std::atomic<bool>& Stop)
    {
        if (!FTarget.DescriptionUrl.empty())
            return Describe(FTarget.DescriptionUrl, Stop);
        TStatus Best = TStatus::NoRouter;
        for (const std::string& Url : SearchRouters(FTarget.DiscoverMs, Stop)) {
            if (Stop)
                break;
            const TStatus Status = Describe(Url, Stop);
            if (FHaveRouter)
                return Status;
            if (Best == TStatus::NoRouter)
                Best = Status;
        }
        return Best;
    }

    TStatus Describe(const std::string& Url, const std::atomic<bool>& Stop)
    {
        const THttpAnswer Answer = HttpRequest(Url, "GET", "", "", FLimits, Stop);
        if (Answer.Fault != THttpFault::None)
            return StatusOf(Answer.Fault);
        if (Answer.Status != 200)
            return TStatus::BadAnswer;
        IGDdatas Data{};
        parserootdesc(Answer.Body.data(), static_cast<int>(Answer.Body.size()), &Data);
        // A device of UPnP without a connection to ask is no router; what names no service at all
        // is no description.
        if (Data.first.servicetype[0] == '\0') {
            const bool Described = Data.CIF.servicetype[0] != '\0' || Data.second.servicetype[0] != '\0' ||
                                   Data.IPv6FC.servicetype[0] != '\0';
            return Described ? TStatus::NoRouter : TStatus::BadAnswer;
        }
        UPNPUrls Urls{};
        GetUPNPUrls(&Urls, &Data, Url.c_str(), 0);
        if (Urls.controlURL == nullptr || Urls.controlURL[0] == '\0') {
            FreeUPNPUrls(&Urls);
            return TStatus::BadAnswer;
        }
        FUrls = Urls;
        FData = Data;
        FLanAddress = Answer.LocalAddress;
        FHaveRouter = true;
        return TStatus::NoRouter;
    }

    // One action of the connection service; false with R's status and code when it failed.
    // Wanted: a value of the answer to give back in *Value.
    bool Act(const char* Action, const std::string& Arguments, const std::atomic<bool>& Stop, TResult& R,
             const char* Wanted = nullptr, std::string* Value = nullptr)
    {
        const std::string Service = FData.first.servicetype;
        const std::string Body = "<?xml version=\"1.0\"?>\r\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                 "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:" +
                                 std::string(Action) + " xmlns:u=\"" + Service + "\">" + Arguments + "</u:" + Action +
                                 "></s:Body></s:Envelope>\r\n";
        const std::string Head = "Content-Type: text/xml; charset=\"utf-8\"\r\nSOAPAction: \"" + Service + "#" +
                                 Action + "\"\r\n";
        const THttpAnswer Answer = HttpRequest(FUrls.controlURL, "POST", Head, Body, FLimits, Stop);
        if (Answer.Fault != THttpFault::None) {
            R.Status = Answer.Fault == THttpFault::NoAnswer ? TStatus::BadAnswer : StatusOf(Answer.Fault);
            return false;
        }
        TSoapReply Reply(Answer.Body);
        const std::string Error = Reply.Value("errorCode");
        if (!Error.empty()) {
            // The router's UPnP error, a number; anything else is no answer of use.
            const bool Number = Error.size() <= 6 && Error.find_first_not_of("0123456789") == std::string::npos;
            R.Status = Number ? TStatus::Refused : TStatus::BadAnswer;
            R.Code = Number ? std::stoi(Error) : 0;
            return false;
        }
        if (Answer.Status != 200) {
            R.Status = TStatus::BadAnswer;
            return false;
        }
        if (Value != nullptr)
            *Value = Reply.Value(Wanted);
        return true;
    }

    TUpnpTarget FTarget;
    THttpLimits FLimits;
    UPNPUrls FUrls{};
    IGDdatas FData{};
    std::string FLanAddress;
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
