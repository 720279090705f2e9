/*
 * Joins two asynchronous parts, the meeting that carries offers and the ICE link that carries
 * datagrams, into one sequence of signals. The host gathers its offer, publishes it under a new
 * code and starts its checks when an answer arrives. The joiner gathers and looks the code up at
 * the same time, and answers when both results are in. FFailed is shared by all paths: once it is
 * set, late events from either part are dropped.
 */
#include "desktop/net/InternetPlay.h"

#include "core/net/GameCode.h"
#include "desktop/net/MeetingPlace.h"

bool InternetPlayBuilt()
{
    return true;
}

// Both pointers are null until Begin fills them. Members go in reverse order, so the meeting is
// destroyed before the link.
struct TInternetPlay::TParts {
    std::unique_ptr<TIceLink> Ice;
    std::unique_ptr<TMeetingPlace> Meeting;
};

TInternetPlay::TInternetPlay(QObject* Parent) : QObject(Parent), FParts(std::make_unique<TParts>()) {}

// Defined here, where TParts is complete, because the unique_ptr needs the full type to delete it.
TInternetPlay::~TInternetPlay() = default;

void TInternetPlay::Begin(const TInternetServers& Servers)
{
    FServers = Servers;
    FParts->Ice = std::make_unique<TIceLink>();
    FParts->Meeting = std::make_unique<TMeetingPlace>();
    connect(FParts->Meeting.get(), &TMeetingPlace::Failed, this, &TInternetPlay::Fail);
    connect(FParts->Meeting.get(), &TMeetingPlace::Arrived, this, &TInternetPlay::OfferArrived);
    connect(FParts->Ice.get(), &TIceLink::Failed, this, &TInternetPlay::Fail);
    // Can run again when ICE changes pairs. After the first Leave the meeting reports no more
    // failures, so from then on only the link can fail the game.
    connect(FParts->Ice.get(), &TIceLink::Connected, this, [this](bool Relayed, int RelayMs) {
        if (FFailed)
            return;
        FRelayed = Relayed;
        // The match starts: the code is gone from the meeting server.
        FParts->Meeting->Leave();
        Say(Relayed ? QStringLiteral("Connected through the relay (adds %1 ms)").arg(RelayMs)
                    : QStringLiteral("Connected directly"));
        // A later pair updates the status and FRelayed, but ENet keeps its socket, so Linked is
        // emitted once.
        if (!FLinked) {
            FLinked = true;
            emit Linked(FParts->Ice->LoopbackPort());
        }
    });
}

void TInternetPlay::Host(const TInternetServers& Servers, std::uint16_t EnetPort)
{
    FHosting = true;
    Begin(Servers);
    connect(FParts->Meeting.get(), &TMeetingPlace::Published, this, [this] {
        const QString Shown = QString::fromStdString(Net::ShowGameCode(FCode));
        Say(QStringLiteral("Your code is %1. Waiting for the other player...").arg(Shown));
        emit CodeReady(Shown);
    });
    // A code only once this side's offer is ready: the meeting server hears nothing before.
    connect(FParts->Ice.get(), &TIceLink::Gathered, this, [this](const Net::TIceOffer& Offer) {
        const auto Code = Net::NewGameCode();
        if (!Code) {
            Fail(QStringLiteral("No code could be drawn: the system gives no random numbers."));
            return;
        }
        FCode = *Code;
        FParts->Meeting->Host(FServers.Broker, FServers.BrokerPort, FCode, Net::EncodeOffer(Offer));
    });
    // Said before Start, so that an error from Start remains the last status.
    Say(QStringLiteral("Getting a code..."));
    QString Error;
    if (!FParts->Ice->Start(true, Servers.Relay, EnetPort, Error))
        Fail(Error);
}

void TInternetPlay::Join(const TInternetServers& Servers, const std::string& Code)
{
    FHosting = false;
    FCode = Code;
    Begin(Servers);
    connect(FParts->Ice.get(), &TIceLink::Gathered, this, [this](const Net::TIceOffer& Offer) {
        FOwnOffer = Offer;
        TryAnswer();
    });
    Say(QStringLiteral("Looking for the game %1...").arg(QString::fromStdString(Net::ShowGameCode(Code))));
    QString Error;
    if (!FParts->Ice->Start(false, Servers.Relay, 0, Error)) {
        Fail(Error);
        return;
    }
    FParts->Meeting->Join(FServers.Broker, FServers.BrokerPort, FCode);
}

void TInternetPlay::OfferArrived(const QByteArray& Text)
{
    if (FFailed)
        return;
    // The view borrows Text's bytes without a copy, and is used only during this call.
    auto Offer = Net::DecodeOffer(std::string_view(Text.constData(), static_cast<std::size_t>(Text.size())));
    if (!Offer) {
        Fail(QStringLiteral("The other game's offer cannot be read."));
        return;
    }
    // The host published its offer before anyone could answer it, so the other side's offer is all
    // it still needs.
    if (FHosting) {
        Say(QStringLiteral("Looking for a way to the other player..."));
        FParts->Ice->SetRemote(*Offer);
        return;
    }
    FTheirOffer = std::move(*Offer);
    TryAnswer();
}

// The joiner answers once it has both offers: the host starts its checks on the answer, and
// this side must know the host's candidates by then.
void TInternetPlay::TryAnswer()
{
    // Called when either offer comes in, in whichever order: the first call finds the other one
    // missing and returns, the second goes on.
    if (FFailed || !FOwnOffer || !FTheirOffer)
        return;
    FParts->Ice->SetRemote(*FTheirOffer);
    FParts->Meeting->Answer(Net::EncodeOffer(*FOwnOffer));
    Say(QStringLiteral("Looking for a way to the other player..."));
}

void TInternetPlay::Say(const QString& Text)
{
    // Stored before the signal, so a slot that reads StatusText sees the new text.
    FStatus = Text;
    emit StatusChanged(Text);
}

void TInternetPlay::Fail(const QString& Why)
{
    // Only the first failure is reported. If the meeting itself failed it is already done, and the
    // Leave below does nothing.
    if (FFailed)
        return;
    FFailed = true;
    if (FParts->Meeting)
        FParts->Meeting->Leave();
    FStatus = Why;
    emit Failed(Why);
}
