#pragma once
// Lockstep over an unreliable link, without sockets or clocks of its own: the caller passes the
// time in. Each side sends its own command for a tick InputDelay ticks ahead of running it; a
// tick runs once both commands for it are here. Every commands datagram carries all commands
// the peer has not acknowledged, so a lost one costs nothing but the next one's wait.
//
// The host (player 1) owns the match's settings and the input delay: a change acts before an
// agreed tick, the first tick of the host's commands sent after it. The joiner runs no tick
// whose host command came with a change it has not received yet, so a change always acts at
// the same tick on both sides, whichever channel is quicker.

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>

#include "core/net/NetProtocol.h"

namespace Net {

// After this long without new commands from the peer, a side that waits for them says so.
constexpr std::int64_t WaitingAfterMs = 500;
// After this long without any datagram at all, the connection counts as lost.
constexpr std::int64_t LostAfterMs = 5000;
// Datagrams go out at most this often, and at least once per resend interval.
constexpr std::int64_t MinSendGapMs = 5;

enum class TLinkStatus : std::uint8_t { Playing, Waiting, Lost };

// The input delay for a round trip: half of it, its jitter and one send interval, in ticks.
std::uint16_t InputDelayFor(std::int64_t RoundTripMs, std::int64_t JitterMs, std::int64_t TickMs);

class TLockstep {
public:
    // LocalPlayer: 1 on the host, 2 on the joiner. Now: the clock at the start of the match.
    TLockstep(int LocalPlayer, std::uint16_t InputDelay, std::uint8_t TickMs, std::int64_t Now);

    int LocalPlayer() const { return FLocal; }
    bool IsHost() const { return FLocal == 1; }
    std::uint32_t NextTick() const { return FNext; }
    std::uint16_t InputDelay() const { return FDelay; }

    // Both commands for NextTick are here, and (on the joiner) every change the host made
    // before its command for that tick.
    bool CanRun() const;
    // The commands of NextTick; only when CanRun.
    TTickCommands Commands() const;
    // The change that acts before NextTick, if one does; take it just before running the tick.
    std::optional<TChange> TakeDueChange();
    // NextTick ran. Local is this machine's command now; it goes to tick NextTick + InputDelay,
    // and to any tick a raised delay skipped.
    void Ran(TPlayerCommand Local, std::int64_t Now);
    // A tick fell due and could not run.
    void Stalled();

    // Host: from the next command it sends on, these settings and this delay; the returned
    // change goes to the joiner on the reliable channel.
    TChange IssueChange(const TMatchSetup& Settings, std::uint16_t Delay);
    // Host: the delay the round trip, the stalls and the piled-up commands of the last second
    // ask for, or nothing while it is right. Call once per tick; a new delay goes through
    // IssueChange.
    std::optional<std::uint16_t> ProposedDelay(std::int64_t Now);

    // Whether a commands datagram should go out now, and the datagram.
    bool ShouldSend(std::int64_t Now) const;
    TCommands Outgoing(std::int64_t Now);
    // A commands datagram from the peer; false (and nothing used) when it breaks the rules.
    bool Receive(const TCommands& Message, std::int64_t Now);
    // Joiner: a change from the host; false when it is out of order or out of the window.
    bool Receive(const TChange& Message);
    // Any datagram from the peer.
    void Heard(std::int64_t Now) { FLastHeard = std::max(FLastHeard, Now); }

    TLinkStatus Status(std::int64_t Now) const;
    // The smoothed round trip and its mean deviation, in ms (the host's own measure).
    std::int64_t RoundTripMs() const { return FRtt; }
    std::int64_t JitterMs() const { return FRttVar; }
    std::uint32_t StallCount() const { return FStallsTotal; }

private:
    static constexpr std::uint32_t Ring = TickWindow;

    struct TPeerEntry {
        TPlayerCommand Command;
        std::uint16_t Serial = 0;
    };

    void ProduceUpTo(std::uint32_t Tick, TPlayerCommand Command);

    int FLocal;
    std::uint16_t FDelay;
    std::uint8_t FTickMs;
    std::uint32_t FNext = 1;

    std::array<TPlayerCommand, Ring> FOwn{};      // ticks FPeerAck + 1 .. FOwnLast
    std::uint32_t FOwnLast = 0;
    std::uint32_t FPeerAck = 0;                   // the peer holds our ticks 1..FPeerAck
    std::array<TPeerEntry, Ring> FPeer{};         // ticks FNext .. FPeerLast
    std::uint32_t FPeerLast = 0;

    std::deque<TChange> FChanges;                 // not yet acted, by tick
    std::uint16_t FSerial = 0;                    // host: issued; joiner: received

    std::int64_t FLastHeard;
    std::int64_t FLastNewCommand;                 // the peer's last command we did not have
    std::int64_t FLastSend = INT64_MIN / 2;
    std::uint32_t FSentOwnLast = 0;               // FOwnLast when we last sent
    std::uint32_t FEchoTime = 0;
    std::int64_t FEchoReceived = 0;
    std::int64_t FStart;

    // The round trip (host's measure) and the last second of play.
    std::int64_t FRtt = -1;
    std::int64_t FRttVar = 0;
    std::uint32_t FStallsTotal = 0;
    std::uint16_t FPeerStalls = 0;
    std::int64_t FPeerStallsAt;                   // when the peer's last stall count came
    std::uint32_t FStallsInWindow = 0;
    std::uint32_t FMinLead = UINT32_MAX;
    std::uint32_t FRanInWindow = 0;
    std::int64_t FWindowStart;
};

// The state hashes of both sides, compared tick by tick as they come in.
class THashCheck {
public:
    // Our hash after Tick: the tick of a disagreement when the peer's for it differs.
    std::optional<std::uint32_t> Local(std::uint32_t Tick, std::uint64_t Hash);
    // The peer's; one for a tick far from NextTick is dropped (a peer is never far away).
    std::optional<std::uint32_t> Peer(std::uint32_t Tick, std::uint64_t Hash, std::uint32_t NextTick);
    // The last tick whose hashes both sides have and agree on; 0 before any.
    std::uint32_t LastAgreed() const { return FLastAgreed; }

private:
    static constexpr std::size_t Kept = 64;
    static void Keep(std::map<std::uint32_t, std::uint64_t>& Hashes, std::uint32_t Tick, std::uint64_t Hash);
    std::map<std::uint32_t, std::uint64_t> FLocal;
    std::map<std::uint32_t, std::uint64_t> FPeer;
    std::uint32_t FLastAgreed = 0;
};

} // namespace Net
