// Any bytes as datagrams from a peer: the decoder takes only what it can encode back byte for
// byte, and lockstep on either side survives whatever decodes (a 16-bit length before each datagram).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <span>
#include <variant>

#include "core/net/Lockstep.h"
#include "core/net/NetProtocol.h"

namespace {

// Ends the process with abort on a broken rule, so a fuzzing run counts it as a crash; unlike
// assert, it also works in builds with NDEBUG.
void Require(bool Condition, const char* What)
{
    if (!Condition) {
        std::fprintf(stderr, "%s\n", What);
        std::abort();
    }
}

void Feed(Net::TLockstep& Side, const Net::TMessage& Message, std::int64_t Now)
{
    // A message of some other kind changes neither commands nor options here; it still counts as a
    // sign of life through Heard below.
    if (const auto* Commands = std::get_if<Net::TCommands>(&Message))
        Side.Receive(*Commands, Now);
    else if (const auto* Change = std::get_if<Net::TChange>(&Message))
        Side.Receive(*Change);
    Side.Heard(Now);
    int Ran = 0;
    // The bound ends the loop even if CanRun stays true; ticks left over can run at the next
    // message.
    while (Side.CanRun() && Ran++ < 4 * Net::MaxCommands) {
        // Changes due are used up before the commands of the same tick are read.
        while (Side.TakeDueChange()) {
        }
        const TTickCommands Commands = Side.Commands();
        Require((Commands[1].Bits & ~TPlayerCommand::AllActions) == 0 &&
                    (Commands[2].Bits & ~TPlayerCommand::AllActions) == 0,
                "a command with bits beyond the six actions");
        // The local player holds nothing in these ticks, so variety comes from the peer's messages
        // alone.
        Side.Ran(TPlayerCommand{}, Now);
    }
    const Net::TCommands Out = Side.Outgoing(Now);
    Require(Out.Commands.size() <= Net::MaxCommands, "a datagram with too many commands");
    Require(Net::Decode(Net::Encode(Out)).has_value(), "lockstep sent what the decoder refuses");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::span<const std::uint8_t> Input(Data, Size);
    if (const auto Whole = Net::Decode(Input)) {
        const auto Again = Net::Encode(*Whole);
        // The sizes are compared first, so that equal cannot read past the end of Data.
        Require(Again.size() == Size && std::equal(Again.begin(), Again.end(), Data), "not encoded back as it came");
    }
    Net::TLockstep Host(1, 3, 30, 0);
    Net::TLockstep Joiner(2, 3, 30, 0);
    std::size_t At = 0;
    std::int64_t Now = 0;
    while (At < Size) {
        if (Size - At < 2)
            break;
        // The low byte comes first: 05 01 means 5 + 256 = 261 bytes. With only 40 left after the
        // length, the datagram is those 40. A length of zero still moves At on by 2, so the loop
        // ends.
        const std::size_t Length = std::min<std::size_t>(Data[At] | Data[At + 1] << 8, Size - At - 2);
        const auto Datagram = Input.subspan(At + 2, Length);
        At += 2 + Length;
        // Time passes for a datagram that does not decode, too.
        Now += 7;
        if (const auto Message = Net::Decode(Datagram)) {
            Feed(Host, *Message, Now);
            Feed(Joiner, *Message, Now);
        }
    }
    return 0;
}
