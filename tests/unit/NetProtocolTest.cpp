// The network messages: every kind survives its own encoding, and a datagram that breaks any
// rule decodes to nothing, whatever part of it is wrong.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/net/NetProtocol.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TMatchSetup OddSettings()
{
    // Values at the edges of their ranges: 0 is refused as a speed, 32767 is the largest rate that
    // is not negative in 16 bits, and 255 fills a byte. The two switches differ, so mixing them up
    // shows.
    return TMatchSetup{1, 32767, 255, false, true};
}

// The two tests below run over this list, so a new kind of message is covered by them only once it
// is added here.
std::vector<Net::TMessage> OneOfEach()
{
    Net::TCommands Commands;
    // More than 16 bits can hold, so a field cut short on the way would come back changed.
    Commands.Ack = 70000;
    Commands.SendTime = 0xFFFFFFF0u;
    Commands.EchoTime = 12345;
    Commands.EchoHold = 65535;
    Commands.Serial = 3;
    Commands.Stalls = 9;
    Commands.FirstTick = 69990;
    // From I = 10 on, the value 70 and above, bits beyond the six actions are set. Decode refuses
    // such a command, so FromBits must not let them through.
    for (int I = 0; I < 20; ++I)
        Commands.Commands.push_back(TPlayerCommand::FromBits(static_cast<std::uint8_t>(I * 7)));
    Net::TCommands Full = Commands;
    // The longest message allowed: as many commands as fit, each with all six actions held.
    Full.Commands.assign(Net::MaxCommands, TPlayerCommand{0x3F});
    // Commands appear three times: a usual list, a full one and an empty one, which has to be
    // valid too.
    return {
        Net::THello{Net::PackVersion(3, 1, 0), 7, 150},
        Net::TWelcome{Net::PackVersion(3, 1, 0), 7, OddSettings(), {1, 0xFFFFFFFFFFFFFFFFull, 3, 4}, 255, 300},
        Net::TRefuse{Net::PackVersion(9, 9, 9), 65535},
        Commands,
        Full,
        Net::TCommands{},
        Net::TChange{65535, 4000000000u, OddSettings(), 1},
        Net::THash{100, 0x0123456789ABCDEFull},
        Net::TEnd{Net::TEndReason::Disagree, 4200},
        Net::TRematch{65535},
        Net::TBusy{Net::TBusyReason::Joining},
    };
}

TEST(NetProtocol, EveryKindDecodesToWhatWasEncoded)
{
    for (const Net::TMessage& Message : OneOfEach()) {
        const Bytes Datagram = Net::Encode(Message);
        const auto Back = Net::Decode(Datagram);
        // Stops the test before an empty result would be dereferenced.
        ASSERT_TRUE(Back.has_value()) << "kind " << int(Datagram[0]);
        EXPECT_TRUE(*Back == Message) << "kind " << int(Datagram[0]);
    }
}

TEST(NetProtocol, ADatagramOneByteShortOrLongIsRefused)
{
    for (const Net::TMessage& Message : OneOfEach()) {
        const Bytes Datagram = Net::Encode(Message);
        // The length has to match exactly. The message with 20 commands takes 25 + 20 = 45 bytes,
        // so 44 and 46 are both refused; a spare byte at the end is not ignored.
        Bytes Short(Datagram.begin(), Datagram.end() - 1);
        Bytes Long = Datagram;
        Long.push_back(0);
        EXPECT_FALSE(Net::Decode(Short).has_value()) << "kind " << int(Datagram[0]);
        EXPECT_FALSE(Net::Decode(Long).has_value()) << "kind " << int(Datagram[0]);
    }
}

// Offsets count from the kind byte.
struct TBadCase {
    const char* Name;
    // Has to decode as it stands, which the test checks before it spoils anything.
    Net::TMessage Good;
    // Changes the encoded bytes in place and may also change their number.
    std::function<void(Bytes&)> Spoil;
};

void Put16(Bytes& B, std::size_t At, std::uint16_t V)
{
    // The low byte comes first: 256 is written as 0, 1. Nothing checks the bounds, so At + 1 has
    // to lie within the datagram.
    B[At] = static_cast<std::uint8_t>(V);
    B[At + 1] = static_cast<std::uint8_t>(V >> 8);
}

void Put32(Bytes& B, std::size_t At, std::uint32_t V)
{
    // Low byte first again: 0xFFFFFFFE becomes FE FF FF FF.
    for (int I = 0; I < 4; ++I)
        B[At + I] = static_cast<std::uint8_t>(V >> (8 * I));
}

TEST(NetProtocol, AFieldOutOfRangeSpoilsTheWholeDatagram)
{
    const Net::TWelcome Welcome{Net::PackVersion(3, 1, 0), 1, {}, {1, 2, 3, 4}, 3, 0};
    Net::TCommands Commands;
    // Four commands make 29 bytes, so counts of 5 and 3 are each wrong by one. With a first tick
    // of 0xFFFFFFFE the four ticks would run past 0xFFFFFFFF to 0 and 1. In the case above the
    // most, the datagram grows along with the count, so only the limit itself can refuse it.
    Commands.Commands.assign(4, TPlayerCommand{});
    // Laid out as kind, serial 1-2, tick 3-6 and then the settings, with the game speed first at
    // 7.
    const Net::TChange Change{1, 10, {}, 2};
    // Welcome: kind, magic 1-4, game 5-8, rules 9-10, speed 11, rate 12-13, surfaces 14,
    // sabotage 15, colour 16, random 17-48, delay 49-50, limit 51-54.
    // Commands: kind, ack 1-4, send 5-8, echo 9-12, hold 13-14, serial 15-16, stalls 17-18,
    // first 19-22, count 23-24, commands from 25.
    const TBadCase Cases[] = {
        {"hello with another magic", Net::THello{}, [](Bytes& B) { B[1] ^= 1; }},
        {"welcome with another magic", Welcome, [](Bytes& B) { B[4] ^= 0x80; }},
        {"game speed 0", Welcome, [](Bytes& B) { B[11] = 0; }},
        {"game speed 61", Welcome, [](Bytes& B) { B[11] = 61; }},
        {"elevation rate 0", Welcome, [](Bytes& B) { Put16(B, 12, 0); }},
        {"elevation rate negative", Welcome, [](Bytes& B) { Put16(B, 12, 0x8000); }},
        {"sabotage 2", Welcome, [](Bytes& B) { B[15] = 2; }},
        {"multi-colour 255", Welcome, [](Bytes& B) { B[16] = 255; }},
        {"input delay 0", Welcome, [](Bytes& B) { Put16(B, 49, 0); }},
        {"input delay 256", Welcome, [](Bytes& B) { Put16(B, 49, 256); }},
        {"first tick 0", Commands, [](Bytes& B) { Put32(B, 19, 0); }},
        {"ticks that wrap", Commands, [](Bytes& B) { Put32(B, 19, 0xFFFFFFFEu); }},
        {"count above the bytes there", Commands, [](Bytes& B) { Put16(B, 23, 5); }},
        {"count below the bytes there", Commands, [](Bytes& B) { Put16(B, 23, 3); }},
        {"count above the most", Commands,
         [](Bytes& B) { Put16(B, 23, Net::MaxCommands + 1); B.resize(25 + Net::MaxCommands + 1, 0); }},
        {"a command with a seventh action", Commands, [](Bytes& B) { B[27] = 0x40; }},
        {"change serial 0", Change, [](Bytes& B) { Put16(B, 1, 0); }},
        {"change at tick 0", Change, [](Bytes& B) { Put32(B, 3, 0); }},
        {"change with game speed 99", Change, [](Bytes& B) { B[7] = 99; }},
        {"hash of tick 0", Net::THash{5, 1}, [](Bytes& B) { Put32(B, 1, 0); }},
        {"end for no reason", Net::TEnd{}, [](Bytes& B) { B[1] = 0; }},
        {"end for an unknown reason", Net::TEnd{}, [](Bytes& B) { B[1] = 4; }},
        {"kind 0", Net::TEnd{}, [](Bytes& B) { B[0] = 0; }},
        {"a rematch of the first match", Net::TRematch{}, [](Bytes& B) { Put16(B, 1, 1); }},
        {"busy for no reason", Net::TBusy{}, [](Bytes& B) { B[1] = 0; }},
        {"busy for an unknown reason", Net::TBusy{}, [](Bytes& B) { B[1] = 3; }},
        {"kind 10", Net::TEnd{}, [](Bytes& B) { B[0] = 10; }},
        {"kind 255", Net::TEnd{}, [](Bytes& B) { B[0] = 255; }},
        {"nothing at all", Net::TEnd{}, [](Bytes& B) { B.clear(); }},
    };
    for (const TBadCase& Case : Cases) {
        Bytes Datagram = Net::Encode(Case.Good);
        // Shows that the message was good before, so the refusal below can only come from the
        // spoiled bytes.
        ASSERT_TRUE(Net::Decode(Datagram).has_value()) << Case.Name << ": the good one";
        Case.Spoil(Datagram);
        EXPECT_FALSE(Net::Decode(Datagram).has_value()) << Case.Name;
    }
}

// The generator cannot leave the all-zero state, and the match would not take it: a joiner
// must learn why the welcome is refused rather than wait for a handshake that never ends.
TEST(NetProtocol, AWelcomeWithAnAllZeroRandomStateIsRefusedWithItsReason)
{
    Net::TWelcome Welcome{Net::PackVersion(3, 1, 0), 1, {}, {0, 0, 0, 0}, 3, 0};
    std::string Why;
    // Encode writes the bad state without objecting; the refusal and its reason come from Decode.
    EXPECT_FALSE(Net::Decode(Net::Encode(Welcome), Why).has_value());
    EXPECT_EQ(Why, "its random state is all zeros");
    // One number other than zero is enough, so single zeros in the state have to be accepted.
    Welcome.RandomState = {0, 0, 0, 1};
    EXPECT_TRUE(Net::Decode(Net::Encode(Welcome), Why).has_value());
}

} // namespace
