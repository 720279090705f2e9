#pragma once
// The link to the other game over ENet, driven by Qt's event loop: a socket notifier wakes it
// when a datagram comes in and a short timer lets ENet resend and acknowledge; nothing spins.
// One peer only: the host takes the first game that connects; one more may wait while the first
// has not said who it is, and takes its place if that one is dropped; any other is told why it
// cannot join. The host listens only while it hosts.

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <vector>

struct _ENetHost;
struct _ENetPeer;

class TNetTransport : public QObject {
    Q_OBJECT
public:
    explicit TNetTransport(QObject* Parent = nullptr);
    ~TNetTransport() override;
    TNetTransport(const TNetTransport&) = delete;
    TNetTransport& operator=(const TNetTransport&) = delete;

    // Listens on Address (empty: every interface) and Port (0: any free one). False, with a
    // reason in Error, when the port cannot be had.
    bool Host(const QString& Address, std::uint16_t Port, QString& Error);
    // Connects to the game hosted at HostName:Port.
    bool Join(const QString& HostName, std::uint16_t Port, QString& Error);

    std::uint16_t LocalPort() const;
    bool IsConnected() const { return FConnected; }
    void Send(const std::vector<std::uint8_t>& Bytes, std::uint8_t Channel);
    // Sends what is queued now rather than at the next wake.
    void Flush();
    // Leaves after what is queued has gone out; the link closes a moment later.
    void Disconnect();
    // Host: closes the link to the present peer after what is queued, within a second or two
    // even when it does not answer, so that its place is free for the next game; from now on
    // nothing comes from it, and no Closed follows.
    void DropPeer();
    // Host: the match has begun, so a game that connects now is told so and dropped.
    void SetPlaying();
    // Bytes and datagrams on the wire, ENet's headers included (not UDP's and IP's).
    std::uint64_t WireBytesSent() const { return FBytesSent; }
    std::uint64_t WireBytesReceived() const { return FBytesReceived; }
    std::uint64_t DatagramsSent() const { return FPacketsSent; }
    std::uint64_t DatagramsReceived() const { return FPacketsReceived; }

signals:
    // The link is up (the joiner's connect took RoundTripMs).
    void Connected(qint64 RoundTripMs);
    void Received(const QByteArray& Datagram);
    // The link is closed (the peer left, or ENet gave up on it).
    void Closed();

private:
    void Pump();
    void Close();
    void Turn(_ENetPeer* Peer, std::uint8_t Reason);
    void TakeWaiting();
    _ENetHost* FHost = nullptr;
    _ENetPeer* FPeer = nullptr;
    std::unique_ptr<QSocketNotifier> FNotifier;
    QTimer FWake;
    bool FConnected = false;
    bool FJoining = false;
    bool FPlaying = false;
    _ENetPeer* FWaiting = nullptr;            // host: the next game, while the first says nothing
    std::vector<QByteArray> FWaitingHeld;     // what it sent meanwhile, a few messages at most
    qint64 FConnectStartMs = 0;
    std::uint64_t FBytesSent = 0;
    std::uint64_t FBytesReceived = 0;
    std::uint64_t FPacketsSent = 0;
    std::uint64_t FPacketsReceived = 0;
};
