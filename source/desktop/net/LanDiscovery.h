#pragma once
// Games on the local network: a host answers the joiners' broadcast question while it hosts,
// and the Play Over Network dialog lists the answers it gets.

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/net/LanDiscovery.h"
#include "desktop/net/UdpSocket.h"

// Answers questions on Port (the discovery port; 0 picks any, for tests) while it lives.
class TLanAnnouncer : public QObject {
    Q_OBJECT
public:
    TLanAnnouncer(const Lan::TAnswer& Answer, std::uint16_t Port = Lan::DiscoveryPort, QObject* Parent = nullptr);
    bool Listening() const { return FSocket.IsOpen(); }
    std::uint16_t Port() const { return FSocket.LocalPort(); }

private:
    void Answer();
    TUdpSocket FSocket;
    std::unique_ptr<QSocketNotifier> FNotifier;   // after the socket: goes before it closes
    std::vector<std::uint8_t> FAnswer;
    std::chrono::steady_clock::time_point FWindowStart;
    int FAnsweredInWindow = 0;
};

// Asks once, on every broadcast address of this machine and on its own loopback, and reports
// each answer that comes.
class TLanSearch : public QObject {
    Q_OBJECT
public:
    explicit TLanSearch(QObject* Parent = nullptr);
    // Asks at Port of every target; without targets the broadcast addresses and 127.0.0.1.
    void Ask(std::uint16_t Port = Lan::DiscoveryPort, const std::vector<TIpv4>& Targets = {});

signals:
    // Address is the answering host's, as dotted text.
    void Found(const QString& Address, const Lan::TAnswer& Answer);

private:
    void Read();
    TUdpSocket FSocket;
    std::unique_ptr<QSocketNotifier> FNotifier;   // after the socket: goes before it closes
};
