#include "core/net/Lockstep.h"

namespace Net {

namespace {

// Most changes the joiner keeps before they act: the host makes at most one per tick, and they
// act within an input delay.
constexpr std::size_t MaxPendingChanges = 2 * MaxInputDelay + 2;

std::int64_t ResendMs(std::uint8_t TickMs)
{
    return std::max<std::int64_t>(TickMs, 20);
}

} // namespace

std::uint16_t InputDelayFor(std::int64_t RoundTripMs, std::int64_t JitterMs, std::int64_t TickMs)
{
    const std::int64_t Tick = std::max<std::int64_t>(TickMs, 1);
    const std::int64_t Send = std::max(Tick, MinSendGapMs);
    // ceil((RTT / 2 + jitter + send) / tick), in half milliseconds to stay whole.
    const std::int64_t Half = std::max<std::int64_t>(RoundTripMs, 0) + 2 * std::max<std::int64_t>(JitterMs, 0) + 2 * Send;
    const std::int64_t Delay = (Half + 2 * Tick - 1) / (2 * Tick);
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(Delay, 1, MaxInputDelay));
}

TLockstep::TLockstep(int LocalPlayer, std::uint16_t InputDelay, std::uint8_t TickMs, std::int64_t Now)
    : FLocal(LocalPlayer == 1 ? 1 : 2), FDelay(std::clamp<std::uint16_t>(InputDelay, 1, MaxInputDelay)),
      FTickMs(std::max<std::uint8_t>(TickMs, 1)), FLastHeard(Now), FLastNewCommand(Now), FStart(Now),
      FPeerStallsAt(Now), FWindowStart(Now)
{
    // Both sides know that nobody holds anything in the first InputDelay ticks, so neither
    // waits for the other's first datagram to begin.
    ProduceUpTo(FDelay, TPlayerCommand{});
    FPeerLast = FDelay;
}

void TLockstep::ProduceUpTo(std::uint32_t Tick, TPlayerCommand Command)
{
    while (FOwnLast < Tick) {
        ++FOwnLast;
        FOwn[FOwnLast % Ring] = Command;
    }
}

bool TLockstep::CanRun() const
{
    if (FNext > FPeerLast)
        return false;
    // Our ring keeps every command the peer may still ask for.
    if (FNext + FDelay - FPeerAck >= Ring)
        return false;
    return IsHost() || FSerial >= FPeer[FNext % Ring].Serial;
}

TTickCommands TLockstep::Commands() const
{
    TTickCommands Commands{};
    Commands[FLocal] = FOwn[FNext % Ring];
    Commands[3 - FLocal] = FPeer[FNext % Ring].Command;
    return Commands;
}

std::optional<TChange> TLockstep::TakeDueChange()
{
    if (FChanges.empty() || FChanges.front().Tick > FNext)
        return std::nullopt;
    TChange Change = FChanges.front();
    FChanges.pop_front();
    FDelay = Change.InputDelay;
    return Change;
}

void TLockstep::Ran(TPlayerCommand Local, std::int64_t)
{
    FMinLead = std::min(FMinLead, FPeerLast - FNext);
    ++FRanInWindow;
    ProduceUpTo(FNext + FDelay, Local);
    ++FNext;
}

void TLockstep::Stalled()
{
    ++FStallsTotal;
    ++FStallsInWindow;
}

TChange TLockstep::IssueChange(const TMatchSetup& Settings, std::uint16_t Delay)
{
    TChange Change;
    Change.Serial = ++FSerial;
    Change.Tick = FOwnLast + 1;
    Change.Settings = Settings;
    Change.InputDelay = std::clamp<std::uint16_t>(Delay, 1, MaxInputDelay);
    FChanges.push_back(Change);
    return Change;
}

std::optional<std::uint16_t> TLockstep::ProposedDelay(std::int64_t Now)
{
    if (!IsHost() || Now - FWindowStart < 1000)
        return std::nullopt;
    const std::uint16_t Current = FChanges.empty() ? FDelay : FChanges.back().InputDelay;
    const std::uint16_t Target = FRtt < 0 ? Current : InputDelayFor(FRtt, FRttVar, FTickMs);
    std::uint16_t Proposed = Current;
    // More than one tick in a hundred waited: one more tick of delay, or what the round trip
    // asks for. Commands that came two ticks early all second long: one less, down to that.
    if (FStallsInWindow >= std::max<std::uint32_t>(2, FRanInWindow / 100))
        Proposed = std::min<std::uint16_t>(std::max<std::uint16_t>(Current + 1, Target), MaxInputDelay);
    else if (FStallsInWindow == 0 && FMinLead != UINT32_MAX && FMinLead >= 2 && Current > Target)
        Proposed = static_cast<std::uint16_t>(Current - 1);
    FWindowStart = Now;
    FStallsInWindow = 0;
    FRanInWindow = 0;
    FMinLead = UINT32_MAX;
    if (Proposed == Current)
        return std::nullopt;
    return Proposed;
}

bool TLockstep::ShouldSend(std::int64_t Now) const
{
    const std::int64_t Gap = Now - FLastSend;
    if (Gap < MinSendGapMs)
        return false;
    return FOwnLast > FSentOwnLast || Gap >= ResendMs(FTickMs);
}

TCommands TLockstep::Outgoing(std::int64_t Now)
{
    TCommands M;
    M.Ack = FPeerLast;
    M.SendTime = static_cast<std::uint32_t>(Now - FStart + 1);
    M.EchoTime = FEchoTime;
    M.EchoHold = FEchoTime == 0 ? 0 : static_cast<std::uint16_t>(std::clamp<std::int64_t>(Now - FEchoReceived, 0, 0xFFFF));
    M.Serial = IsHost() ? FSerial : 0;
    M.Stalls = static_cast<std::uint16_t>(FStallsTotal);
    M.FirstTick = FPeerAck + 1;
    const std::uint32_t Count = std::min<std::uint32_t>(FOwnLast - FPeerAck, MaxCommands);
    M.Commands.reserve(Count);
    for (std::uint32_t I = 0; I < Count; ++I)
        M.Commands.push_back(FOwn[(M.FirstTick + I) % Ring]);
    FLastSend = Now;
    FSentOwnLast = FOwnLast;
    return M;
}

bool TLockstep::Receive(const TCommands& M, std::int64_t Now)
{
    const auto Count = static_cast<std::uint32_t>(M.Commands.size());
    if (Count > MaxCommands || M.FirstTick < 1 || M.Ack > FOwnLast)
        return false;
    // The peer sends from what we acknowledged, so a datagram never starts beyond a gap; and it
    // cannot be further ahead than the window.
    if (M.FirstTick > FPeerLast + 1)
        return false;
    const std::uint32_t Last = M.FirstTick + Count - 1;
    if (Count > 0 && Last >= FNext + Ring)
        return false;

    Heard(Now);
    FPeerAck = std::max(FPeerAck, M.Ack);
    if (Count > 0 && Last > FPeerLast) {
        for (std::uint32_t Tick = FPeerLast + 1; Tick <= Last; ++Tick)
            FPeer[Tick % Ring] = TPeerEntry{M.Commands[Tick - M.FirstTick], IsHost() ? std::uint16_t{0} : M.Serial};
        FPeerLast = Last;
        FLastNewCommand = Now;
    }

    // The peer's figures count only as far as this side can vouch for them: an echo of a time
    // we sent, a round trip no longer than a link that still counts as up, and no more waits
    // than ticks fell due since its last report.
    const bool OursSent = FLastSend > INT64_MIN / 2 &&
                          static_cast<std::int32_t>(static_cast<std::uint32_t>(FLastSend - FStart + 1) - M.EchoTime) >= 0;
    if (M.EchoTime != 0 && OursSent) {
        const std::int64_t Clock = Now - FStart + 1;
        const std::int64_t Sample = static_cast<std::int32_t>(static_cast<std::uint32_t>(Clock) - M.EchoTime) -
                                    static_cast<std::int64_t>(M.EchoHold);
        if (Sample >= 0 && Sample <= LostAfterMs) {
            if (FRtt < 0) {
                FRtt = Sample;
                FRttVar = Sample / 2;
            } else {
                FRttVar = (3 * FRttVar + std::abs(FRtt - Sample)) / 4;
                FRtt = (7 * FRtt + Sample) / 8;
            }
        }
    }
    FEchoTime = M.SendTime;
    FEchoReceived = Now;

    const auto NewStalls = static_cast<std::uint16_t>(M.Stalls - FPeerStalls);
    if (NewStalls < 0x8000) {
        const std::int64_t Due = std::max<std::int64_t>(Now - FPeerStallsAt, 0) / FTickMs + 1;
        FStallsInWindow += static_cast<std::uint32_t>(std::min<std::int64_t>(NewStalls, Due));
        FPeerStalls = M.Stalls;
        FPeerStallsAt = Now;
    }
    return true;
}

bool TLockstep::Receive(const TChange& M)
{
    if (IsHost() || M.Serial != static_cast<std::uint16_t>(FSerial + 1) || FChanges.size() >= MaxPendingChanges)
        return false;
    // The joiner cannot have run the change's tick: it waits for the change before that tick.
    if (M.Tick < FNext || M.Tick >= FNext + Ring || (!FChanges.empty() && M.Tick < FChanges.back().Tick))
        return false;
    FChanges.push_back(M);
    ++FSerial;
    return true;
}

TLinkStatus TLockstep::Status(std::int64_t Now) const
{
    if (Now - FLastHeard >= LostAfterMs)
        return TLinkStatus::Lost;
    if (!CanRun() && Now - FLastNewCommand >= WaitingAfterMs)
        return TLinkStatus::Waiting;
    return TLinkStatus::Playing;
}

// ---------------------------------------------------------------------------------------------

void THashCheck::Keep(std::map<std::uint32_t, std::uint64_t>& Hashes, std::uint32_t Tick, std::uint64_t Hash)
{
    Hashes[Tick] = Hash;
    while (Hashes.size() > Kept)
        Hashes.erase(Hashes.begin());
}

std::optional<std::uint32_t> THashCheck::Local(std::uint32_t Tick, std::uint64_t Hash)
{
    if (const auto It = FPeer.find(Tick); It != FPeer.end()) {
        const bool Same = It->second == Hash;
        FPeer.erase(It);
        if (!Same)
            return Tick;
        FLastAgreed = std::max(FLastAgreed, Tick);
        return std::nullopt;
    }
    Keep(FLocal, Tick, Hash);
    return std::nullopt;
}

std::optional<std::uint32_t> THashCheck::Peer(std::uint32_t Tick, std::uint64_t Hash, std::uint32_t NextTick)
{
    if (const auto It = FLocal.find(Tick); It != FLocal.end()) {
        const bool Same = It->second == Hash;
        FLocal.erase(It);
        if (!Same)
            return Tick;
        FLastAgreed = std::max(FLastAgreed, Tick);
        return std::nullopt;
    }
    // Not run here yet: keep it, unless the peer claims a tick it cannot have reached.
    if (Tick >= NextTick && Tick - NextTick < TickWindow)
        Keep(FPeer, Tick, Hash);
    return std::nullopt;
}

} // namespace Net
