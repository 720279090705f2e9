#pragma once
// The messages two games exchange to play one match over the network, and their byte layout.
// Everything here is pure: bytes in, a checked message out, and back. A datagram that breaks
// any rule (unknown kind, wrong size, a count or a value out of range) decodes to nothing, so
// a peer can never make the game use a field it has not checked.
//
// All integers are little-endian. Byte 0 of every datagram is its kind.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/match/MatchSetup.h"
#include "core/match/PlayerCommand.h"
#include "core/platform/Random.h"

namespace Net {

// "FRSV": the first field of both handshake messages, so that another program's datagram that
// happens to have the right size is not taken for a handshake.
constexpr std::uint32_t Magic = 0x56535246u;

// The most commands one datagram carries, and how far a peer's ticks may lie from ours. A peer
// waits for our commands, so it can never be further ahead than its input delay; anything
// beyond the window is a faulty or hostile peer.
constexpr std::uint16_t MaxCommands = 1024;
constexpr std::uint32_t TickWindow = 4096;
constexpr std::uint16_t MaxInputDelay = 255;
// The default port of a hosted game.
constexpr std::uint16_t DefaultPort = 24650;

// ENet channels: commands unsequenced, everything else reliable and in order.
constexpr std::uint8_t CommandChannel = 0;
constexpr std::uint8_t ReliableChannel = 1;
constexpr std::uint8_t ChannelCount = 2;

enum class TKind : std::uint8_t {
    Hello = 1,      // joiner -> host: who I am
    Welcome = 2,    // host -> joiner: the match
    Refuse = 3,     // host -> joiner, or back: versions differ
    Commands = 4,   // both ways, unsequenced: unacknowledged commands and an ack
    Change = 5,     // host -> joiner: settings and input delay from a tick on
    Hash = 6,       // both ways: the state hash after a tick
    End = 7,        // both ways: the match is over for me
    Rematch = 8,    // both ways, after a match played out: I want the next one
    Busy = 9,       // host -> a joiner it cannot take: why
};

struct THello {
    std::uint32_t GameVersion = 0;
    std::uint16_t RulesVersion = 0;
    std::uint16_t RoundTripMs = 0;      // the joiner's connect time, for the first input delay
    friend bool operator==(const THello&, const THello&) = default;
};

struct TWelcome {
    std::uint32_t GameVersion = 0;
    std::uint16_t RulesVersion = 0;
    TMatchSetup Settings;               // the host's
    TRandomState RandomState{};
    std::uint16_t InputDelay = 1;       // 1..MaxInputDelay
    std::uint32_t TickLimit = 0;        // the match ends after this many ticks; 0: when lost
    friend bool operator==(const TWelcome&, const TWelcome&) = default;
};

struct TRefuse {
    std::uint32_t GameVersion = 0;      // the refusing side's, for the message
    std::uint16_t RulesVersion = 0;
    friend bool operator==(const TRefuse&, const TRefuse&) = default;
};

struct TCommands {
    std::uint32_t Ack = 0;              // the sender holds all our commands for ticks 1..Ack
    std::uint32_t SendTime = 0;         // sender's clock, ms (wraps)
    std::uint32_t EchoTime = 0;         // the last SendTime the sender had from us
    std::uint16_t EchoHold = 0;         // ms between receiving EchoTime and sending this
    std::uint16_t Serial = 0;           // host: Change messages sent so far; joiner: 0
    std::uint16_t Stalls = 0;           // ticks the sender waited for us so far (wraps)
    std::uint32_t FirstTick = 1;        // the tick of Commands[0], >= 1
    std::vector<TPlayerCommand> Commands;   // at most MaxCommands
    friend bool operator==(const TCommands&, const TCommands&) = default;
};

struct TChange {
    std::uint16_t Serial = 1;           // 1 for the first change, then one more each
    std::uint32_t Tick = 1;             // acts before this tick runs
    TMatchSetup Settings;               // the host's
    std::uint16_t InputDelay = 1;
    friend bool operator==(const TChange&, const TChange&) = default;
};

struct THash {
    std::uint32_t Tick = 0;
    std::uint64_t Hash = 0;
    friend bool operator==(const THash&, const THash&) = default;
};

enum class TEndReason : std::uint8_t { Left = 1, MatchOver = 2, Disagree = 3 };

struct TEnd {
    TEndReason Reason = TEndReason::Left;
    std::uint32_t Tick = 0;
    friend bool operator==(const TEnd&, const TEnd&) = default;
};

// Match: the number of the match asked for on this link, 2 for the first rematch.
struct TRematch {
    std::uint16_t Match = 2;
    friend bool operator==(const TRematch&, const TRematch&) = default;
};

enum class TBusyReason : std::uint8_t { Playing = 1, Joining = 2 };

struct TBusy {
    TBusyReason Reason = TBusyReason::Playing;
    friend bool operator==(const TBusy&, const TBusy&) = default;
};

using TMessage = std::variant<THello, TWelcome, TRefuse, TCommands, TChange, THash, TEnd, TRematch, TBusy>;

// The datagram of a message. A message whose own fields are out of range (a count above
// MaxCommands, a command with bits beyond the six actions) is encoded as the decoder would
// refuse it; callers build only valid ones.
std::vector<std::uint8_t> Encode(const TMessage& Message);
// The message a datagram holds, or nothing when it breaks any rule.
std::optional<TMessage> Decode(std::span<const std::uint8_t> Datagram);
// The same, and when it breaks one, a few words on which ("its random state is all zeros").
std::optional<TMessage> Decode(std::span<const std::uint8_t> Datagram, std::string& Why);

// The game's version as the handshake carries it: major << 16 | minor << 8 | patch.
constexpr std::uint32_t PackVersion(unsigned Major, unsigned Minor, unsigned Patch)
{
    return (Major & 0xFFFFu) << 16 | (Minor & 0xFFu) << 8 | (Patch & 0xFFu);
}

} // namespace Net
