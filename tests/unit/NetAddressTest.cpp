// What a player types to join a game: a host with an optional port; and where a host says a
// friend joins it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/net/LocalAddresses.h"
#include "core/net/NetAddress.h"

namespace {

TEST(NetAddress, HostAndOptionalPort)
{
    struct TCase {
        const char* Text;
        bool Valid;
        const char* Host;
        std::uint16_t Port;
    };
    const TCase Cases[] = {
        {"example.org", true, "example.org", 24650},
        {"192.168.1.20:3000", true, "192.168.1.20", 3000},
        {"[::1]:5", true, "::1", 5},
        {"[fe80::1]", true, "fe80::1", 24650},
        {"::1", true, "::1", 24650},          // several colons: all of it is the address
        {"host:65535", true, "host", 65535},
        {"host:65536", false, "", 0},
        {"host:0", false, "", 0},
        {"host:", false, "", 0},
        {"host:12a", false, "", 0},
        {":24650", false, "", 0},
        {"", false, "", 0},
        {"[::1", false, "", 0},
        {"[::1]x", false, "", 0},
        {"a b", false, "", 0},
    };
    for (const TCase& C : Cases) {
        const auto Parsed = ParseHostPort(C.Text, 24650);
        ASSERT_EQ(Parsed.has_value(), C.Valid) << C.Text;
        if (C.Valid) {
            EXPECT_EQ(Parsed->Host, C.Host) << C.Text;
            EXPECT_EQ(Parsed->Port, C.Port) << C.Text;
        }
    }
    // A host may ask for any free port.
    EXPECT_EQ(ParseHostPort("127.0.0.1:0", 24650, true)->Port, 0);
    EXPECT_EQ(ParsePort("0", true), std::optional<std::uint16_t>(0));
    EXPECT_FALSE(ParsePort("0"));
    EXPECT_FALSE(ParsePort("000024650"));
}

} // namespace

// Where a host says a friend joins: the addresses a friend on the network can type, or the one
// it listens on; nothing when none is known.
TEST(NetAddress, TheHostNamesWhereAFriendOnTheNetworkJoins)
{
    const struct {
        std::vector<std::string> Lan;
        std::string Listen;
        const char* Text;
    } Cases[] = {
        {{"192.168.1.20"}, "", "A friend on your network joins at 192.168.1.20:24650"},
        {{"192.168.1.20", "10.0.0.3"}, "", "A friend on your network joins at 192.168.1.20:24650 or 10.0.0.3:24650"},
        {{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"}, "0.0.0.0",
         "A friend on your network joins at 10.0.0.1:24650 or 10.0.0.2:24650 or 10.0.0.3:24650"},
        {{"192.168.1.20"}, "127.0.0.1", "A game on this machine joins at 127.0.0.1:24650"},
        {{}, "192.168.1.20", "A friend on your network joins at 192.168.1.20:24650"},
        {{}, "", ""},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Net::JoinAtText(C.Lan, C.Listen, 24650), C.Text);
    for (const std::string& Address : Net::LanAddresses())
        EXPECT_NE(Address.rfind("127.", 0), 0u) << Address;
}
