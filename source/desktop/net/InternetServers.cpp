/*
 * Turns the settings' text into the servers that internet play uses, stopping at the first entry
 * that is missing or unreadable. On that path Why holds the text for the player; on success it is
 * left untouched. The relay's login comes from the environment's secret if there is one, otherwise
 * from the settings.
 */
#include "desktop/net/InternetPlay.h"

#include <QDateTime>
#include <cstdlib>

#include "core/net/NetAddress.h"
#include "core/net/RelayCredentials.h"
#include "core/settings/Settings.h"

// The header's extern declaration gives this constant external linkage; without it a const at
// namespace scope would be private to this source.
const char* const InternetSetupHelp =
    "Internet play is not set up: it needs a meeting server and a relay in the settings file "
    "(MeetingServer and Relay). The README's part \"Playing over the internet\" says how.";

namespace {

// Long enough for a match to be set up; the relay keeps an allocation that started in time.
constexpr qint64 LoginLifetimeSeconds = 24 * 3600;

} // namespace

std::optional<TInternetServers> InternetServersOf(const TSettings& Settings, QString& Why)
{
    if (Settings.MeetingServer.empty() || Settings.Relay.empty()) {
        Why = QString::fromLatin1(InternetSetupHelp);
        return std::nullopt;
    }
    // 1883 is the port for an entry that names only a host.
    const auto Broker = ParseHostPort(Settings.MeetingServer, 1883);
    if (!Broker) {
        Why = QStringLiteral("The meeting server in the settings (%1) is not a host or host:port.")
                  .arg(QString::fromStdString(Settings.MeetingServer));
        return std::nullopt;
    }
    const auto Relay = ParseHostPort(Settings.Relay, 3478);
    if (!Relay) {
        Why = QStringLiteral("The relay in the settings (%1) is not a host or host:port.")
                  .arg(QString::fromStdString(Settings.Relay));
        return std::nullopt;
    }
    TInternetServers Servers;
    Servers.Broker = QString::fromStdString(Broker->Host);
    Servers.BrokerPort = Broker->Port;
    Servers.Relay.Host = QString::fromStdString(Relay->Host);
    Servers.Relay.Port = Relay->Port;
    const char* Secret = std::getenv("FROSTVEL_RELAY_SECRET");
    // A variable that is set but empty counts as unset, so the stored user and password apply.
    if (Secret != nullptr && *Secret != '\0') {
        // The login carries its end time in Unix seconds: made at 1000000, it runs out at 1086400.
        const Net::TRelayLogin Login = Net::TimeLimitedLogin(
            Secret, Settings.RelayUser, QDateTime::currentSecsSinceEpoch() + LoginLifetimeSeconds);
        Servers.Relay.User = QString::fromStdString(Login.User);
        Servers.Relay.Password = QString::fromStdString(Login.Password);
    } else {
        Servers.Relay.User = QString::fromStdString(Settings.RelayUser);
        Servers.Relay.Password = QString::fromStdString(Settings.RelayPassword);
    }
    return Servers;
}
