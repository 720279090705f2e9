#include "desktop/net/NetTransport.h"

#include <QDateTime>
#include <algorithm>
#include <enet/enet.h>
#include <utility>

#include "core/net/NetProtocol.h"

namespace {

// ENet is initialised once per run, the first time a link is made.
bool EnsureEnet()
{
    static const bool Ready = enet_initialize() == 0;
    return Ready;
}

// ENet's own resends, acknowledgements and pings run on this wake.
constexpr int WakeMs = 5;

// No message of the game is longer than a full commands datagram (about 1 KB): a peer cannot
// make ENet gather anything much bigger (its own limits are 32 MB).
constexpr std::size_t MaxPacketBytes = 4096;
constexpr std::size_t MaxWaitingBytes = 256 * 1024;

void Limit(ENetHost* Host)
{
    Host->maximumPacketSize = MaxPacketBytes;
    Host->maximumWaitingData = MaxWaitingBytes;
}

// ENet doubles a reliable message's resend interval at every loss, without bound: over a lossy
// link one settings change or hash could wait many seconds for its next try, and the match
// that waits for it stalls until ENet gives the link up. Its tries stay this close together.
constexpr enet_uint32 FewestResendMs = 100;
constexpr enet_uint32 MostResendMs = 1000;

void CapResendIntervals(ENetPeer* Peer)
{
    const enet_uint32 Cap =
        std::clamp<enet_uint32>(2 * Peer->roundTripTime + 4 * Peer->roundTripTimeVariance, FewestResendMs, MostResendMs);
    for (ENetListIterator I = enet_list_begin(&Peer->sentReliableCommands); I != enet_list_end(&Peer->sentReliableCommands);
         I = enet_list_next(I)) {
        auto* Command = reinterpret_cast<ENetOutgoingCommand*>(I);
        Command->roundTripTimeout = std::min(Command->roundTripTimeout, Cap);
    }
}

qint64 NowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

TNetTransport::TNetTransport(QObject* Parent) : QObject(Parent)
{
    FWake.setTimerType(Qt::PreciseTimer);
    FWake.setInterval(WakeMs);
    connect(&FWake, &QTimer::timeout, this, [this] { Pump(); });
}

TNetTransport::~TNetTransport()
{
    Close();
}

bool TNetTransport::Host(const QString& Address, std::uint16_t Port, QString& Error)
{
    if (!EnsureEnet()) {
        Error = QStringLiteral("The network could not be started.");
        return false;
    }
    ENetAddress Listen{};
    Listen.host = ENET_HOST_ANY;
    Listen.port = Port;
    if (!Address.isEmpty() && enet_address_set_host_ip(&Listen, Address.toLatin1().constData()) != 0) {
        Error = QStringLiteral("%1 is not an address of this machine.").arg(Address);
        return false;
    }
    // The player, and a place for the next game (to wait in, or to be told why it cannot join).
    FHost = enet_host_create(&Listen, 2, Net::ChannelCount, 0, 0);
    if (FHost == nullptr) {
        Error = QStringLiteral("Port %1 is in use or not allowed.").arg(Port);
        return false;
    }
    Limit(FHost);
    FNotifier = std::make_unique<QSocketNotifier>(static_cast<qintptr>(FHost->socket), QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, [this] { Pump(); });
    FWake.start();
    return true;
}

bool TNetTransport::Join(const QString& HostName, std::uint16_t Port, QString& Error)
{
    if (!EnsureEnet()) {
        Error = QStringLiteral("The network could not be started.");
        return false;
    }
    ENetAddress Remote{};
    if (enet_address_set_host(&Remote, HostName.toUtf8().constData()) != 0) {
        Error = QStringLiteral("%1 was not found.").arg(HostName);
        return false;
    }
    Remote.port = Port;
    // No address of our own to listen on: the joiner only answers its peer.
    FHost = enet_host_create(nullptr, 1, Net::ChannelCount, 0, 0);
    if (FHost == nullptr) {
        Error = QStringLiteral("The network could not be started.");
        return false;
    }
    Limit(FHost);
    FPeer = enet_host_connect(FHost, &Remote, Net::ChannelCount, 0);
    if (FPeer == nullptr) {
        Error = QStringLiteral("%1 cannot be reached.").arg(HostName);
        return false;
    }
    // Nobody there: said within ten seconds rather than ENet's thirty.
    enet_peer_timeout(FPeer, 0, 5000, 10000);
    FJoining = true;
    FConnectStartMs = NowMs();
    FNotifier = std::make_unique<QSocketNotifier>(static_cast<qintptr>(FHost->socket), QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, [this] { Pump(); });
    FWake.start();
    enet_host_flush(FHost);
    return true;
}

std::uint16_t TNetTransport::LocalPort() const
{
    if (FHost == nullptr)
        return 0;
    ENetAddress Bound{};
    if (enet_socket_get_address(FHost->socket, &Bound) != 0)
        return 0;
    return Bound.port;
}

void TNetTransport::Send(const std::vector<std::uint8_t>& Bytes, std::uint8_t Channel)
{
    if (!FConnected || FPeer == nullptr)
        return;
    const enet_uint32 Flags =
        Channel == Net::CommandChannel ? ENET_PACKET_FLAG_UNSEQUENCED : ENET_PACKET_FLAG_RELIABLE;
    ENetPacket* Packet = enet_packet_create(Bytes.data(), Bytes.size(), Flags);
    if (Packet != nullptr && enet_peer_send(FPeer, Channel, Packet) != 0)
        enet_packet_destroy(Packet);
}

void TNetTransport::Flush()
{
    if (FHost != nullptr)
        enet_host_flush(FHost);
}

void TNetTransport::Disconnect()
{
    if (FPeer != nullptr && FConnected) {
        enet_peer_disconnect_later(FPeer, 0);
        Flush();
    }
}

void TNetTransport::Turn(ENetPeer* Peer, std::uint8_t Reason)
{
    const std::vector<std::uint8_t> Bytes = Net::Encode(Net::TBusy{static_cast<Net::TBusyReason>(Reason)});
    ENetPacket* Packet = enet_packet_create(Bytes.data(), Bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (Packet != nullptr && enet_peer_send(Peer, Net::ReliableChannel, Packet) != 0)
        enet_packet_destroy(Packet);
    enet_peer_timeout(Peer, 1, 500, 1500);
    enet_peer_disconnect_later(Peer, 0);
}

void TNetTransport::SetPlaying()
{
    FPlaying = true;
    if (FWaiting != nullptr) {
        Turn(std::exchange(FWaiting, nullptr), static_cast<std::uint8_t>(Net::TBusyReason::Playing));
        FWaitingHeld.clear();
        enet_host_flush(FHost);
    }
}

void TNetTransport::TakeWaiting()
{
    if (FPeer != nullptr || FWaiting == nullptr)
        return;
    FPeer = std::exchange(FWaiting, nullptr);
    FConnected = true;
    emit Connected(0);
    for (const QByteArray& Held : std::exchange(FWaitingHeld, {}))
        emit Received(Held);
}

void TNetTransport::DropPeer()
{
    if (FPeer == nullptr)
        return;
    // After what is queued (a refusal must arrive before the close, which would drop it), and
    // with little patience: a peer that never acknowledges would otherwise hold the place
    // until ENet's usual time-out.
    enet_peer_timeout(FPeer, 1, 500, 1500);
    enet_peer_disconnect_later(FPeer, 0);
    enet_host_flush(FHost);
    FPeer = nullptr;
    FConnected = false;
    // From the event loop: the caller is still at work on the link it dropped.
    QMetaObject::invokeMethod(this, [this] { TakeWaiting(); }, Qt::QueuedConnection);
}

void TNetTransport::Pump()
{
    if (FHost == nullptr)
        return;
    ENetEvent Event;
    // Every event that is there, without waiting for any.
    while (FHost != nullptr && enet_host_service(FHost, &Event, 0) > 0) {
        switch (Event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            if (FPeer != nullptr && Event.peer != FPeer) {
                if (FPlaying || FWaiting != nullptr) {
                    Turn(Event.peer, static_cast<std::uint8_t>(FPlaying ? Net::TBusyReason::Playing
                                                                        : Net::TBusyReason::Joining));
                } else {
                    FWaiting = Event.peer;
                    enet_peer_timeout(FWaiting, 64, 20000, 40000);
                }
                break;
            }
            FPeer = Event.peer;
            FConnected = true;
            // The game decides when the link is lost; ENet must not give up before it.
            enet_peer_timeout(FPeer, 64, 20000, 40000);
            // Nor may ENet drop commands to spare a lossy link: every datagram carries all
            // unacknowledged commands, so dropping them only stalls the match. The throttle
            // stays fully open on this side (set here only: no message to the peer about it).
            FPeer->packetThrottle = ENET_PEER_PACKET_THROTTLE_SCALE;
            FPeer->packetThrottleAcceleration = 0;
            FPeer->packetThrottleDeceleration = 0;
            emit Connected(FJoining ? NowMs() - FConnectStartMs : 0);
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            if (Event.peer == FPeer && FConnected)
                emit Received(QByteArray(reinterpret_cast<const char*>(Event.packet->data),
                                         static_cast<qsizetype>(Event.packet->dataLength)));
            else if (Event.peer == FWaiting && FWaitingHeld.size() < 8)
                FWaitingHeld.emplace_back(reinterpret_cast<const char*>(Event.packet->data),
                                          static_cast<qsizetype>(Event.packet->dataLength));
            enet_packet_destroy(Event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            if (Event.peer == FWaiting) {
                FWaiting = nullptr;
                FWaitingHeld.clear();
            }
            if (Event.peer == FPeer) {
                FConnected = false;
                FPeer = nullptr;
                emit Closed();
            }
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
    if (FHost != nullptr) {
        if (FPeer != nullptr && FConnected)
            CapResendIntervals(FPeer);
        enet_host_flush(FHost);
        FBytesSent = FHost->totalSentData;
        FBytesReceived = FHost->totalReceivedData;
        FPacketsSent = FHost->totalSentPackets;
        FPacketsReceived = FHost->totalReceivedPackets;
    }
}

void TNetTransport::Close()
{
    FWake.stop();
    FNotifier.reset();
    if (FHost != nullptr) {
        if (FPeer != nullptr && FConnected) {
            enet_peer_disconnect_now(FPeer, 0);
            enet_host_flush(FHost);
        }
        enet_host_destroy(FHost);
        FHost = nullptr;
        FPeer = nullptr;
    }
    FConnected = false;
}
