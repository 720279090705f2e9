#pragma once
// A way to the other game found by ICE (libnice), with the relay (TURN) as the one server: it
// also tells this side's public address. ENet and everything above it stay as they are: ENet
// talks to a socket of this link on 127.0.0.1, and the link carries each datagram over the
// pair ICE chose, whichever it is. libnice runs on a GLib main loop of its own thread; the
// datagrams go from socket to ICE and back on that thread as they come, without polling.
// Signals arrive on the thread that made the link.

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

#include "core/net/IceOffer.h"

struct TRelayServer {
    QString Host;            // an address or a name
    std::uint16_t Port = 3478;
    QString User;
    QString Password;        // never shown, never written anywhere
};

class TIceLink : public QObject {
    Q_OBJECT
public:
    explicit TIceLink(QObject* Parent = nullptr);
    ~TIceLink() override;
    TIceLink(const TIceLink&) = delete;
    TIceLink& operator=(const TIceLink&) = delete;

    // Gathers this side's candidates through the relay; Gathered or Failed follows within
    // GatherDeadlineMs. The host controls the checks. EnetPort: where this side's ENet listens
    // on 127.0.0.1 (the host's); 0: the first local socket that writes to LoopbackPort is ENet.
    bool Start(bool Controlling, const TRelayServer& Relay, std::uint16_t EnetPort, QString& Error);
    // The other side's offer: the checks start; Connected or Failed follows within ConnectDeadlineMs.
    void SetRemote(const Net::TIceOffer& Offer);
    // The link's own socket on 127.0.0.1, for ENet to talk to.
    std::uint16_t LoopbackPort() const;

    static constexpr int GatherDeadlineMs = 6000;
    static constexpr int ConnectDeadlineMs = 20000;

signals:
    void Gathered(const Net::TIceOffer& Offer);
    // A pair works (and after that whenever ICE takes another): Relayed when it runs through a
    // relay on either side; RelayRoundTripMs, this side's round trip to the relay (both use the
    // same one), estimated from its allocation: about what the detour through it adds.
    void Connected(bool Relayed, int RelayRoundTripMs);
    void Failed(const QString& Why);

private:
    struct TWorker;
    std::unique_ptr<TWorker> FWorker;
};
