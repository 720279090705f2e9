/*
 * Finds games over UDP. The announcer encodes its answer once, when it is constructed, and sends
 * it to the sender of each datagram that passes Lan::IsQuestion, within a limit per second. The
 * search asks from a socket of its own and emits Found for each datagram that decodes as an
 * answer. Both work from readyRead, so they need a running event loop.
 */
#include "desktop/LanDiscovery.h"

#include <QDateTime>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <span>

namespace {

// A host answers at most this many questions a second: the answer is bigger than the
// question, so it must not become a way to flood someone else with answers.
constexpr int AnswersPerSecond = 20;
constexpr qint64 MaxDatagram = 512;

// A view, not a copy: it is valid only while Data lives. The temporaries passed below last until
// the parser has returned.
std::span<const std::uint8_t> Bytes(const QByteArray& Data)
{
    return {reinterpret_cast<const std::uint8_t*>(Data.constData()), static_cast<std::size_t>(Data.size())};
}

} // namespace

TLanAnnouncer::TLanAnnouncer(const Lan::TAnswer& Answer, std::uint16_t Port, QObject* Parent)
    : QObject(Parent), FAnswer(Lan::EncodeAnswer(Answer))
{
    // Several games on one machine may each host: they share the question's port.
    FSocket.bind(QHostAddress::AnyIPv4, Port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
    connect(&FSocket, &QUdpSocket::readyRead, this, [this] { this->Answer(); });
}

void TLanAnnouncer::Answer()
{
    while (FSocket.hasPendingDatagrams()) {
        const QNetworkDatagram Datagram = FSocket.receiveDatagram(MaxDatagram);
        if (!Lan::IsQuestion(Bytes(Datagram.data())))
            continue;
        const qint64 Now = QDateTime::currentMSecsSinceEpoch();
        // A window opens with the first question that comes 1000 ms or more after the last one
        // opened. With a question every 10 ms, the first 20 are answered and the rest dropped
        // until the second is over.
        if (Now - FWindowStart >= 1000) {
            FWindowStart = Now;
            FAnsweredInWindow = 0;
        }
        if (FAnsweredInWindow++ >= AnswersPerSecond)
            continue;
        FSocket.writeDatagram(reinterpret_cast<const char*>(FAnswer.data()), static_cast<qint64>(FAnswer.size()),
                              Datagram.senderAddress(), static_cast<quint16>(Datagram.senderPort()));
    }
}

TLanSearch::TLanSearch(QObject* Parent) : QObject(Parent)
{
    // Port 0 lets the system pick a free port; answers find it because the announcer replies to
    // the sender's port.
    FSocket.bind(QHostAddress::AnyIPv4, 0);
    connect(&FSocket, &QUdpSocket::readyRead, this, [this] { Read(); });
}

void TLanSearch::Ask(std::uint16_t Port, const QList<QHostAddress>& Targets)
{
    QList<QHostAddress> To = Targets;
    if (To.isEmpty()) {
        To << QHostAddress(QHostAddress::LocalHost) << QHostAddress(QHostAddress::Broadcast);
        for (const QNetworkInterface& Interface : QNetworkInterface::allInterfaces())
            for (const QNetworkAddressEntry& Entry : Interface.addressEntries())
                if (!Entry.broadcast().isNull())
                    To << Entry.broadcast();
    }
    const std::vector<std::uint8_t> Question = Lan::Question();
    for (const QHostAddress& Address : To)
        FSocket.writeDatagram(reinterpret_cast<const char*>(Question.data()), static_cast<qint64>(Question.size()),
                              Address, Port);
}

void TLanSearch::Read()
{
    while (FSocket.hasPendingDatagrams()) {
        const QNetworkDatagram Datagram = FSocket.receiveDatagram(MaxDatagram);
        if (const auto Answer = Lan::DecodeAnswer(Bytes(Datagram.data())))
            emit Found(Datagram.senderAddress(), *Answer);
    }
}
