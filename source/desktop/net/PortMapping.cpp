#include "desktop/net/PortMapping.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// A lease, renewed at half of it, so that a game that ends without closing (a crash) leaves
// no port open for longer than an hour.
constexpr std::uint32_t LeaseSeconds = 3600;
constexpr auto RenewEvery = std::chrono::seconds(LeaseSeconds / 2);
// How long ending a hosted game waits for the router to close the port.
constexpr auto CloseWait = std::chrono::milliseconds(1500);

std::vector<std::unique_ptr<PortMap::TPortMapper>> RoutersByDiscovery(const std::string& InternalClient)
{
    std::vector<std::unique_ptr<PortMap::TPortMapper>> Mappers;
    // NAT-PMP first: one datagram to the gateway, answered (or refused) at once where it is known.
    if (auto NatPmp = PortMap::MakeNatPmpMapper({}))
        Mappers.push_back(std::move(NatPmp));
    PortMap::TUpnpTarget Upnp;
    Upnp.InternalClient = InternalClient;
    if (auto Mapper = PortMap::MakeUpnpMapper(Upnp))
        Mappers.push_back(std::move(Mapper));
    return Mappers;
}

TMakePortMappers& ChosenMappers()
{
    static TMakePortMappers Make;
    return Make;
}

}  // namespace

void UsePortMappers(TMakePortMappers Make)
{
    ChosenMappers() = std::move(Make);
}

struct TPortMapping::TShared {
    std::mutex Lock;
    std::condition_variable Wake;
    TPortMapping* Owner = nullptr;    // null once the owner is gone; under Lock
    bool CloseAsked = false;          // under Lock
    bool Done = false;                // under Lock
    std::atomic<bool> Stop{false};
};

TPortMapping::TPortMapping(QObject* Parent) : QObject(Parent) {}

TPortMapping::~TPortMapping()
{
    if (!FShared)
        return;
    std::unique_lock Held(FShared->Lock);
    FShared->Owner = nullptr;
    FShared->CloseAsked = true;
    FShared->Stop = true;
    FShared->Wake.notify_all();
    const bool Done = FShared->Wake.wait_for(Held, CloseWait, [this] { return FShared->Done; });
    Held.unlock();
    // A router still being looked for cannot be interrupted: the thread ends on its own, with
    // its share of the state.
    if (Done)
        FWorker.join();
    else
        FWorker.detach();
}

void TPortMapping::Open(std::uint16_t Port, const QString& ListenAddress)
{
    if (FShared || !FText.isEmpty())
        return;
    FPort = Port;
    const std::string Listen = ListenAddress.toStdString();
    in_addr V4{};
    in6_addr V6{};
    const bool IsV4 = ::inet_pton(AF_INET, Listen.c_str(), &V4) == 1;
    const bool ThisMachineOnly = ListenAddress.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0
        || (IsV4 && (ntohl(V4.s_addr) >> 24) == 127)
        || (::inet_pton(AF_INET6, Listen.c_str(), &V6) == 1 && IN6_IS_ADDR_LOOPBACK(&V6));
    if (ThisMachineOnly && !ChosenMappers()) {
        const PortMap::TResult Local = PortMap::WithStatus(PortMap::TStatus::LocalOnly);
        Show(&Local);
        return;
    }
    const std::string Client = IsV4 ? Listen : std::string();
    auto Mappers = ChosenMappers() ? ChosenMappers()() : RoutersByDiscovery(Client);
    if (Mappers.empty()) {
        const PortMap::TResult None = PortMap::WithStatus(PortMap::TStatus::NotBuilt);
        Show(&None);
        return;
    }
    Show(nullptr);
    FShared = std::make_shared<TShared>();
    FShared->Owner = this;
    FWorker = std::thread([Shared = FShared, Mappers = std::move(Mappers), Port] {
        PortMap::TPortMapper* Winner = nullptr;
        const PortMap::TResult Result = PortMap::OpenWithFirst(Mappers, Port, LeaseSeconds, Shared->Stop, &Winner);
        std::unique_lock Held(Shared->Lock);
        // An answer after hosting has ended is of no use to the player.
        if (Shared->Owner != nullptr && !Shared->CloseAsked)
            QMetaObject::invokeMethod(
                Shared->Owner, [Owner = Shared->Owner, Result] { Owner->Show(&Result); }, Qt::QueuedConnection);
        while (Winner != nullptr && !Shared->CloseAsked) {
            if (!Shared->Wake.wait_for(Held, RenewEvery, [&] { return Shared->CloseAsked; })) {
                Held.unlock();
                Winner->Open(Port, LeaseSeconds, Shared->Stop);
                Held.lock();
            }
        }
        Held.unlock();
        if (Winner != nullptr)
            Winner->Close();
        Held.lock();
        Shared->Done = true;
        Shared->Wake.notify_all();
    });
}

void TPortMapping::Close()
{
    if (!FShared)
        return;
    const std::lock_guard Held(FShared->Lock);
    FShared->CloseAsked = true;
    FShared->Stop = true;
    FShared->Wake.notify_all();
}

void TPortMapping::Show(const PortMap::TResult* Result)
{
    FSettled = Result != nullptr;
    if (Result != nullptr)
        FResult = *Result;
    FText = QString::fromStdString(Result != nullptr ? PortMap::ResultText(*Result, FPort) : PortMap::OpeningText());
    // Through the event loop also when the answer is known at once: a caller connects after Open.
    QMetaObject::invokeMethod(this, [this] { emit Changed(); }, Qt::QueuedConnection);
}
