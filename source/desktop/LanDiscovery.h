#pragma once
// Games on the local network: a host answers the joiners' broadcast question while it hosts,
// and the Play Over Network dialog lists the answers it gets.

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>
#include <cstdint>
#include <vector>

#include "core/LanDiscovery.h"

// Answers questions on Port (the discovery port; 0 picks any, for tests) while it lives.
class TLanAnnouncer : public QObject {
    Q_OBJECT
public:
    TLanAnnouncer(const Lan::TAnswer& Answer, std::uint16_t Port = Lan::DiscoveryPort, QObject* Parent = nullptr);
    bool Listening() const { return FSocket.state() == QAbstractSocket::BoundState; }
    std::uint16_t Port() const { return FSocket.localPort(); }

private:
    void Answer();
    QUdpSocket FSocket;
    std::vector<std::uint8_t> FAnswer;
    qint64 FWindowStart = 0;
    int FAnsweredInWindow = 0;
};

// Asks once, on every broadcast address of this machine and on its own loopback, and reports
// each answer that comes.
class TLanSearch : public QObject {
    Q_OBJECT
public:
    explicit TLanSearch(QObject* Parent = nullptr);
    // Asks at Port of every target; without targets the broadcast addresses and 127.0.0.1.
    void Ask(std::uint16_t Port = Lan::DiscoveryPort, const QList<QHostAddress>& Targets = {});

signals:
    void Found(const QHostAddress& Address, const Lan::TAnswer& Answer);

private:
    void Read();
    QUdpSocket FSocket;
};
