#include "desktop/net/MeetingPlace.h"

#include <QMetaObject>
#include <mosquitto.h>

#include "core/net/GameCode.h"

namespace {

bool EnsureMosquitto()
{
    static const bool Ready = mosquitto_lib_init() == MOSQ_ERR_SUCCESS;
    return Ready;
}

constexpr int KeepAliveSeconds = 20;
constexpr int LeaveDeadlineMs = 2000;

TMeetingPlace* Self(void* Object)
{
    return static_cast<TMeetingPlace*>(Object);
}

} // namespace

TMeetingPlace::TMeetingPlace(QObject* Parent) : QObject(Parent)
{
    FDeadline.setSingleShot(true);
}

TMeetingPlace::~TMeetingPlace()
{
    // No farewell to the broker: a link that just ends is one whose last will it sends, which
    // clears what this side left there unless Leave has cleared it already.
    if (FClient != nullptr) {
        mosquitto_loop_stop(FClient, true);
        mosquitto_destroy(FClient);
    }
}

void TMeetingPlace::Host(const QString& Broker, std::uint16_t Port, const std::string& Code, const std::string& Offer)
{
    FOffer = Offer;
    Begin(true, Broker, Port, Code);
}

void TMeetingPlace::Join(const QString& Broker, std::uint16_t Port, const std::string& Code)
{
    Begin(false, Broker, Port, Code);
}

void TMeetingPlace::Begin(bool Hosting, const QString& Broker, std::uint16_t Port, const std::string& Code)
{
    FHosting = Hosting;
    FCode = Code;
    const std::string Host = "frostvel/" + Code + "/host";
    const std::string Join = "frostvel/" + Code + "/join";
    FOwnTopic = Hosting ? Host : Join;
    FOtherTopic = Hosting ? Join : Host;
    Open(Broker, Port, FOwnTopic);
}

void TMeetingPlace::Open(const QString& Broker, std::uint16_t Port, const std::string& WillTopic)
{
    FBroker = Broker;
    if (!EnsureMosquitto()) {
        Fail(QStringLiteral("The network could not be started."));
        return;
    }
    FClient = mosquitto_new(nullptr, true, this);
    if (FClient == nullptr) {
        Fail(QStringLiteral("The network could not be started."));
        return;
    }
    // The code is the user name: the broker's rules give each game's topics to it alone.
    mosquitto_username_pw_set(FClient, FCode.c_str(), nullptr);
    // Should this game vanish, the broker clears what it left there.
    mosquitto_will_set(FClient, WillTopic.c_str(), 0, nullptr, 1, true);
    mosquitto_connect_callback_set(FClient, [](mosquitto*, void* Object, int Code) {
        QMetaObject::invokeMethod(Self(Object), [S = Self(Object), Code] { S->OnConnect(Code); }, Qt::QueuedConnection);
    });
    mosquitto_subscribe_callback_set(FClient, [](mosquitto*, void* Object, int, int Count, const int* Granted) {
        const bool Refused = Count < 1 || Granted[0] > 2;
        QMetaObject::invokeMethod(Self(Object), [S = Self(Object), Refused] {
            if (Refused)
                S->Fail(QStringLiteral("The meeting server %1 refused this game.").arg(S->FBroker));
            else
                S->OnSubscribed();
        }, Qt::QueuedConnection);
    });
    mosquitto_publish_callback_set(FClient, [](mosquitto*, void* Object, int Id) {
        QMetaObject::invokeMethod(Self(Object), [S = Self(Object), Id] { S->OnPublished(Id); }, Qt::QueuedConnection);
    });
    mosquitto_message_callback_set(FClient, [](mosquitto*, void* Object, const mosquitto_message* Message) {
        // Anything longer than an offer is cut to one byte past the limit: enough to refuse it.
        const int Length = std::min<int>(Message->payloadlen, static_cast<int>(MostMessageBytes) + 1);
        QByteArray Payload(static_cast<const char*>(Message->payload), Length);
        std::string Topic = Message->topic != nullptr ? Message->topic : "";
        QMetaObject::invokeMethod(Self(Object), [S = Self(Object), Topic, Payload] { S->OnMessage(Topic, Payload); },
                                  Qt::QueuedConnection);
    });
    connect(&FDeadline, &QTimer::timeout, this,
            [this] { Fail(QStringLiteral("The meeting server %1 does not answer.").arg(FBroker)); });
    FDeadline.start(ConnectDeadlineMs);
    const std::string Host = Broker.toStdString();
    const int Started = mosquitto_connect_async(FClient, Host.c_str(), Port, KeepAliveSeconds);
    if (Started == MOSQ_ERR_EAI) {
        Fail(QStringLiteral("The meeting server %1 was not found.").arg(Broker));
        return;
    }
    if (Started != MOSQ_ERR_SUCCESS && Started != MOSQ_ERR_ERRNO) {
        Fail(QStringLiteral("The meeting server %1 cannot be reached.").arg(Broker));
        return;
    }
    // A refused connection comes back from the loop, which tries again: the deadline stands.
    if (mosquitto_loop_start(FClient) != MOSQ_ERR_SUCCESS)
        Fail(QStringLiteral("The network could not be started."));
}

// Also after the loop has connected again to a broker that dropped the link (whose will then
// cleared this side's message): the subscription and the message are made anew.
void TMeetingPlace::OnConnect(int Code)
{
    if (FDone)
        return;
    if (Code != 0) {
        Fail(QStringLiteral("The meeting server %1 refused this game.").arg(FBroker));
        return;
    }
    FConnected = true;
    mosquitto_subscribe(FClient, nullptr, FOtherTopic.c_str(), 1);
    if (!FOffer.empty())
        mosquitto_publish(FClient, &FOfferId, FOwnTopic.c_str(), static_cast<int>(FOffer.size()), FOffer.data(), 1, true);
}

void TMeetingPlace::OnSubscribed()
{
    if (FDone)
        return;
    FDeadline.stop();
    if (!FHosting && !FArrived) {
        disconnect(&FDeadline, nullptr, this, nullptr);
        connect(&FDeadline, &QTimer::timeout, this, [this] {
            Fail(QStringLiteral("No game has the code %1.").arg(QString::fromStdString(Net::ShowGameCode(FCode))));
        });
        FDeadline.start(LookupDeadlineMs);
    }
}

void TMeetingPlace::OnPublished(int Id)
{
    if (Id == FOfferId && FHosting && !FDone && !FPublished) {
        FPublished = true;
        emit Published();
    }
    if (Id == FLastClearId)
        mosquitto_disconnect(FClient);
}

void TMeetingPlace::OnMessage(const std::string& Topic, const QByteArray& Payload)
{
    // An empty retained message is the broker clearing one; a second offer is someone else's.
    if (FDone || FArrived || Topic != FOtherTopic || Payload.isEmpty())
        return;
    if (static_cast<std::size_t>(Payload.size()) > MostMessageBytes) {
        Fail(QStringLiteral("The other game's offer is too large."));
        return;
    }
    FArrived = true;
    FDeadline.stop();
    emit Arrived(Payload);
}

void TMeetingPlace::Answer(const std::string& Offer)
{
    if (FClient == nullptr || FDone)
        return;
    FOffer = Offer;
    mosquitto_publish(FClient, &FOfferId, FOwnTopic.c_str(), static_cast<int>(FOffer.size()), FOffer.data(), 1, true);
}

void TMeetingPlace::Leave()
{
    if (FClient == nullptr || FDone)
        return;
    FDone = true;
    Clear();
}

// Clears what this side left on the broker, then goes.
void TMeetingPlace::Clear()
{
    FDeadline.stop();
    disconnect(&FDeadline, nullptr, this, nullptr);
    if (!FConnected) {
        mosquitto_disconnect(FClient);
        return;
    }
    // The host clears both: the code is gone with them.
    if (FHosting)
        mosquitto_publish(FClient, nullptr, FOtherTopic.c_str(), 0, nullptr, 1, true);
    mosquitto_publish(FClient, &FLastClearId, FOwnTopic.c_str(), 0, nullptr, 1, true);
    connect(&FDeadline, &QTimer::timeout, this, [this] { mosquitto_disconnect(FClient); });
    FDeadline.start(LeaveDeadlineMs);
}

void TMeetingPlace::Fail(const QString& Why)
{
    if (FDone)
        return;
    FDone = true;
    if (FClient != nullptr)
        Clear();
    emit Failed(Why);
}
