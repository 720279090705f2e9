#include "desktop/net/LanDiscovery.h"

namespace {

// A host answers at most this many questions a second: the answer is bigger than the
// question, so it must not become a way to flood someone else with answers.
constexpr int AnswersPerSecond = 20;
constexpr std::size_t MaxDatagram = 512;
// Datagrams read per wake; more waiting keep the socket readable, so the event loop comes
// back for them after it has done its other work.
constexpr int DatagramsPerWake = 64;

std::unique_ptr<QSocketNotifier> WatchReadable(const TUdpSocket& Socket)
{
    if (!Socket.IsOpen())
        return nullptr;
    return std::make_unique<QSocketNotifier>(Socket.Handle(), QSocketNotifier::Read);
}

} // namespace

TLanAnnouncer::TLanAnnouncer(const Lan::TAnswer& Answer, std::uint16_t Port, QObject* Parent)
    : QObject(Parent), FAnswer(Lan::EncodeAnswer(Answer))
{
    // Several games on one machine may each host: they share the question's port.
    FSocket.Bind(Ipv4Any, Port, true);
    if ((FNotifier = WatchReadable(FSocket)))
        connect(FNotifier.get(), &QSocketNotifier::activated, this, [this] { this->Answer(); });
}

void TLanAnnouncer::Answer()
{
    for (int I = 0; I < DatagramsPerWake; ++I) {
        const auto Datagram = FSocket.Receive(MaxDatagram);
        if (!Datagram)
            return;
        if (!Lan::IsQuestion(Datagram->Bytes))
            continue;
        const auto Now = std::chrono::steady_clock::now();
        if (Now - FWindowStart >= std::chrono::seconds(1)) {
            FWindowStart = Now;
            FAnsweredInWindow = 0;
        }
        if (FAnsweredInWindow++ >= AnswersPerSecond)
            continue;
        FSocket.Send(FAnswer, Datagram->Address, Datagram->Port);
    }
}

TLanSearch::TLanSearch(QObject* Parent) : QObject(Parent)
{
    FSocket.Bind(Ipv4Any, 0);
    if ((FNotifier = WatchReadable(FSocket)))
        connect(FNotifier.get(), &QSocketNotifier::activated, this, [this] { Read(); });
}

void TLanSearch::Ask(std::uint16_t Port, const std::vector<TIpv4>& Targets)
{
    std::vector<TIpv4> To = Targets;
    if (To.empty()) {
        To = {Ipv4Loopback, Ipv4Broadcast};
        for (const TIpv4 Address : InterfaceBroadcasts())
            if (Address != Ipv4Broadcast)
                To.push_back(Address);
    }
    const std::vector<std::uint8_t> Question = Lan::Question();
    for (const TIpv4 Address : To)
        FSocket.Send(Question, Address, Port);
}

void TLanSearch::Read()
{
    for (int I = 0; I < DatagramsPerWake; ++I) {
        const auto Datagram = FSocket.Receive(MaxDatagram);
        if (!Datagram)
            return;
        if (const auto Answer = Lan::DecodeAnswer(Datagram->Bytes))
            emit Found(QString::fromStdString(Ipv4Text(Datagram->Address)), *Answer);
    }
}
