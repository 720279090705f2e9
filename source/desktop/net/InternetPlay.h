#pragma once
// Playing someone on the internet by a game code: the two games meet on the meeting server,
// swap their offers, and ICE finds a way between them (directly, or through the relay). ENet
// then runs over it on 127.0.0.1 as it does on a local network. Nothing is contacted before
// Host or Join is called.

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "desktop/net/IceLink.h"

struct TSettings;

struct TInternetServers {
    QString Broker;
    std::uint16_t BrokerPort = 1883;
    TRelayServer Relay;
};

// Where the player reads how to set internet play up.
extern const char* const InternetSetupHelp;
// False when this build has no internet play (a library was missing).
bool InternetPlayBuilt();
// The servers the settings name, with the relay's login (time-limited ones when the
// environment holds the relay's shared secret in FROSTVEL_RELAY_SECRET); nothing, with the
// reason in Why, when internet play is not set up or a setting cannot be read.
std::optional<TInternetServers> InternetServersOf(const TSettings& Settings, QString& Why);

class TInternetPlay : public QObject {
    Q_OBJECT
public:
    explicit TInternetPlay(QObject* Parent = nullptr);
    ~TInternetPlay() override;
    TInternetPlay(const TInternetPlay&) = delete;
    TInternetPlay& operator=(const TInternetPlay&) = delete;

    // Host: ENet listens on 127.0.0.1:EnetPort. CodeReady comes once the code is on the meeting server.
    void Host(const TInternetServers& Servers, std::uint16_t EnetPort);
    // Joiner: Linked gives the port on 127.0.0.1 that ENet joins.
    void Join(const TInternetServers& Servers, const std::string& Code);
    const QString& StatusText() const { return FStatus; }
    bool Relayed() const { return FRelayed; }

signals:
    void CodeReady(const QString& ShownCode);
    void StatusChanged(const QString& Text);
    void Linked(std::uint16_t LoopbackPort);
    void Failed(const QString& Why);

private:
    void Begin(const TInternetServers& Servers);
    void Say(const QString& Text);
    void Fail(const QString& Why);
    void OfferArrived(const QByteArray& Text);
    void TryAnswer();

    bool FHosting = false;
    bool FFailed = false;
    bool FLinked = false;
    bool FRelayed = false;
    std::string FCode;
    QString FStatus;
    TInternetServers FServers;
    // The link and the meeting, in builds that have them.
    struct TParts;
    std::unique_ptr<TParts> FParts;
    std::optional<Net::TIceOffer> FOwnOffer;
    std::optional<Net::TIceOffer> FTheirOffer;
};
