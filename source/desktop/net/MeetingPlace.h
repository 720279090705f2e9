#pragma once
// Where two games swap their offers: an MQTT broker (libmosquitto). The host leaves its offer
// on frostvel/CODE/host as a retained message, cleared by its last will should it vanish, and
// reads frostvel/CODE/join, where the joiner leaves its own. Both sign in with the code as the
// user name, so the broker's rules can keep each client to its own game's topics. Every wait
// has a deadline and every message a size limit. Signals arrive on the thread that made it.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <string>

struct mosquitto;

class TMeetingPlace : public QObject {
    Q_OBJECT
public:
    explicit TMeetingPlace(QObject* Parent = nullptr);
    ~TMeetingPlace() override;
    TMeetingPlace(const TMeetingPlace&) = delete;
    TMeetingPlace& operator=(const TMeetingPlace&) = delete;

    // Host: leaves Offer under Code; Published once it is there, then Arrived with the joiner's.
    void Host(const QString& Broker, std::uint16_t Port, const std::string& Code, const std::string& Offer);
    // Joiner: looks for the game Code; Arrived with the host's offer, or Failed.
    void Join(const QString& Broker, std::uint16_t Port, const std::string& Code);
    // Joiner: leaves its answer for the host.
    void Answer(const std::string& Offer);
    // Clears what this side left on the broker (the host's code is gone), then goes.
    void Leave();

    static constexpr int ConnectDeadlineMs = 5000;
    // How long a joiner waits for the host's offer once the broker took its subscription:
    // the broker hands over a retained message at once, so this only needs to cover the trip.
    static constexpr int LookupDeadlineMs = 3000;
    static constexpr std::size_t MostMessageBytes = 2048;

signals:
    void Published();
    void Arrived(const QByteArray& Offer);
    void Failed(const QString& Why);

private:
    void Begin(bool Hosting, const QString& Broker, std::uint16_t Port, const std::string& Code);
    void Open(const QString& Broker, std::uint16_t Port, const std::string& WillTopic);
    void OnConnect(int Code);
    void OnMessage(const std::string& Topic, const QByteArray& Payload);
    void OnSubscribed();
    void OnPublished(int Id);
    void Fail(const QString& Why);
    void Clear();

    mosquitto* FClient = nullptr;
    bool FHosting = false;
    bool FConnected = false;
    bool FDone = false;
    bool FArrived = false;
    bool FPublished = false;
    std::string FCode;
    std::string FOffer;
    std::string FOwnTopic;     // where this side writes
    std::string FOtherTopic;   // where it reads
    QString FBroker;
    int FOfferId = -1;
    int FLastClearId = -1;
    QTimer FDeadline;
};
