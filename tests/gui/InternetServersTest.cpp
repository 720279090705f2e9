// The servers of internet play as the settings name them: nothing is set up until both are
// there, a bad address is named, and a shared secret in the environment gives a time-limited
// login instead of the stored one, never stored itself.
#include <gtest/gtest.h>

#include <QDateTime>
#include <cstdlib>
#include <string>

#include "core/net/RelayCredentials.h"
#include "core/settings/Settings.h"
#include "desktop/net/InternetPlay.h"

namespace {

// Builds settings from a broker and a relay address, passes them to InternetServersOf, and checks
// either the servers it returns or the reason it leaves in Why. The fixed login stored here lets a
// test tell a stored password from a derived one. The secret lives in the process environment,
// which the tests share, so each test sets or clears it before its call.
TSettings WithServers(const std::string& Broker, const std::string& Relay)
{
    TSettings S;
    S.MeetingServer = Broker;
    S.Relay = Relay;
    S.RelayUser = "frostvel";
    S.RelayPassword = "published";
    return S;
}

TEST(InternetServers, NamedByTheSettingsOrNotSetUp)
{
    const struct {
        const char* Broker;
        const char* Relay;
        const char* Why;   // nullptr: set up
    } Cases[] = {
        {"", "", "not set up"},
        {"meet.example.org", "", "not set up"},
        {"", "relay.example.org", "not set up"},
        {"meet.example.org:0", "relay.example.org", "meeting server in the settings (meet.example.org:0)"},
        {"meet.example.org", "relay.example.org:99999", "relay in the settings (relay.example.org:99999)"},
        {"meet.example.org", "[2001:db8::1]:5349", nullptr},
    };
    ::unsetenv("FROSTVEL_RELAY_SECRET");
    // The secret must be unset by now, or the last row would not get the stored login it expects.
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Broker) + " / " + C.Relay);
        QString Why;
        const auto Servers = InternetServersOf(WithServers(C.Broker, C.Relay), Why);
        if (C.Why != nullptr) {
            EXPECT_FALSE(Servers.has_value());
            EXPECT_TRUE(Why.contains(QLatin1String(C.Why))) << Why.toStdString();
            continue;
        }
        ASSERT_TRUE(Servers.has_value()) << Why.toStdString();
        EXPECT_EQ(Servers->Broker, QStringLiteral("meet.example.org"));
        // The address names no port, so 1883 has to come from the default.
        EXPECT_EQ(Servers->BrokerPort, 1883);
        // The brackets only separate the IPv6 address from its port: "[2001:db8::1]:5349" splits
        // into host 2001:db8::1 and port 5349.
        EXPECT_EQ(Servers->Relay.Host, QStringLiteral("2001:db8::1"));
        EXPECT_EQ(Servers->Relay.Port, 5349);
        EXPECT_EQ(Servers->Relay.User, QStringLiteral("frostvel"));
        EXPECT_EQ(Servers->Relay.Password, QStringLiteral("published"));
    }
}

TEST(InternetServers, ASharedSecretGivesATimeLimitedLogin)
{
    ::setenv("FROSTVEL_RELAY_SECRET", "north-wind", 1);
    const TSettings Settings = WithServers("meet.example.org", "relay.example.org");
    QString Why;
    const auto Servers = InternetServersOf(Settings, Why);
    ::unsetenv("FROSTVEL_RELAY_SECRET");
    // The variable is cleared before this check because a failed ASSERT returns at once and would
    // leave it set for later tests.
    ASSERT_TRUE(Servers.has_value());
    const QString User = Servers->Relay.User;
    ASSERT_TRUE(User.endsWith(QLatin1String(":frostvel"))) << User.toStdString();
    // The user name is the expiry in epoch seconds, a colon and the stored name:
    // "1700000000:frostvel" gives 1700000000. Text that is no number gives 0 and fails the next
    // check.
    const qint64 Expires = User.section(u':', 0, 0).toLongLong();
    EXPECT_GT(Expires, QDateTime::currentSecsSinceEpoch());
    // Recomputing from the parsed expiry keeps the comparison independent of the clock.
    EXPECT_EQ(Servers->Relay.Password.toStdString(), Net::TimeLimitedLogin("north-wind", "frostvel", Expires).Password);
    EXPECT_EQ(Settings.RelayPassword, "published");   // the settings keep what they had
}

} // namespace
