/*
 * Turns messages into datagrams and back. Encode writes the kind byte and lets the Put overload
 * for the held type append the fields; Decode reads that byte and hands the rest to the matching
 * Get function. Each Put and its Get must keep the same fields, widths and order, since nothing in
 * the bytes marks where a field starts. The Get functions read ahead and ask the reader through
 * Whole at the end whether the bytes fitted, so a datagram cut short or too long yields no
 * message.
 */
#include "core/net/NetProtocol.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "core/platform/ByteFields.h"

namespace Net {

namespace {

using TWriter = TByteWriter;
using TReader = TByteReader;

// An out-of-range delay marks the reader as failed instead of returning nothing, so the caller's
// closing Whole check refuses the message; the value returned must not be used before that.
std::uint16_t GetDelay(TReader& R)
{
    const std::uint16_t Delay = R.U16();
    if (Delay < 1 || Delay > MaxInputDelay)
        R.Fail();
    return Delay;
}

void Put(TWriter& W, const THello& M)
{
    W.U32(Magic);
    W.U32(M.GameVersion);
    W.U16(M.RulesVersion);
    W.U16(M.RoundTripMs);
}

void Put(TWriter& W, const TWelcome& M)
{
    W.U32(Magic);
    W.U32(M.GameVersion);
    W.U16(M.RulesVersion);
    // The game speed's width is chosen here and again in GetWelcome; were the two to differ, every
    // field after it would be read from the wrong place.
    PutMatchSetup(W, M.Settings, TGameSpeedField::OneByte);
    for (const std::uint64_t Word : M.RandomState)
        W.U64(Word);
    W.U16(M.InputDelay);
    W.U32(M.TickLimit);
}

void Put(TWriter& W, const TRefuse& M)
{
    W.U32(M.GameVersion);
    W.U16(M.RulesVersion);
}

void Put(TWriter& W, const TCommands& M)
{
    W.U32(M.Ack);
    W.U32(M.SendTime);
    W.U32(M.EchoTime);
    W.U16(M.EchoHold);
    W.U16(M.Serial);
    W.U16(M.Stalls);
    W.U32(M.FirstTick);
    // The count goes ahead of the commands so that the reader can hold it against the bytes left.
    W.U16(static_cast<std::uint16_t>(M.Commands.size()));
    for (const TPlayerCommand Command : M.Commands)
        W.U8(Command.Bits);
}

void Put(TWriter& W, const TChange& M)
{
    W.U16(M.Serial);
    W.U32(M.Tick);
    PutMatchSetup(W, M.Settings, TGameSpeedField::OneByte);
    W.U16(M.InputDelay);
}

void Put(TWriter& W, const THash& M)
{
    W.U32(M.Tick);
    W.U64(M.Hash);
}

void Put(TWriter& W, const TEnd& M)
{
    W.U8(static_cast<std::uint8_t>(M.Reason));
    W.U32(M.Tick);
}

void Put(TWriter& W, const TRematch& M)
{
    W.U16(M.Match);
}

void Put(TWriter& W, const TBusy& M)
{
    W.U8(static_cast<std::uint8_t>(M.Reason));
}

std::optional<TMessage> GetBusy(TReader& R)
{
    const std::uint8_t Reason = R.U8();
    // Checked before the cast, so that no TBusyReason without a name gets out.
    if (Reason < 1 || Reason > 2)
        return std::nullopt;
    return R.Whole() ? std::optional<TMessage>(TBusy{static_cast<TBusyReason>(Reason)}) : std::nullopt;
}

std::optional<TMessage> GetRematch(TReader& R)
{
    TRematch M;
    M.Match = R.U16();
    // The first match on a link needs no request, so rematch numbers begin at 2.
    if (M.Match < 2)
        return std::nullopt;
    return R.Whole() ? std::optional<TMessage>(M) : std::nullopt;
}

std::optional<TMessage> GetHello(TReader& R)
{
    if (R.U32() != Magic)
        return std::nullopt;
    THello M;
    M.GameVersion = R.U32();
    M.RulesVersion = R.U16();
    M.RoundTripMs = R.U16();
    return R.Whole() ? std::optional<TMessage>(M) : std::nullopt;
}

// Each refusal sets Why first, since the text Decode put there fits only an unknown message.
std::optional<TMessage> GetWelcome(TReader& R, std::string& Why)
{
    if (R.U32() != Magic) {
        Why = "it is not a welcome of this game";
        return std::nullopt;
    }
    TWelcome M;
    M.GameVersion = R.U32();
    M.RulesVersion = R.U16();
    M.Settings = GetMatchSetup(R, TGameSpeedField::OneByte);
    // Asked midway so that Why can tell bad settings from a bad delay; Good rather than Whole,
    // because more fields follow.
    if (!R.Good()) {
        Why = "it is cut short, or a setting of the match is out of range";
        return std::nullopt;
    }
    for (std::uint64_t& Word : M.RandomState)
        Word = R.U64();
    M.InputDelay = GetDelay(R);
    M.TickLimit = R.U32();
    if (!R.Whole()) {
        Why = "it is cut short, too long, or its input delay is out of range";
        return std::nullopt;
    }
    // The generator never leaves the all-zero state, and setting it is refused: a match from
    // it would differ from the host's at once.
    if (std::all_of(M.RandomState.begin(), M.RandomState.end(), [](std::uint64_t W) { return W == 0; })) {
        Why = "its random state is all zeros";
        return std::nullopt;
    }
    return M;
}

std::optional<TMessage> GetRefuse(TReader& R)
{
    TRefuse M;
    M.GameVersion = R.U32();
    M.RulesVersion = R.U16();
    return R.Whole() ? std::optional<TMessage>(M) : std::nullopt;
}

std::optional<TMessage> GetCommands(TReader& R)
{
    TCommands M;
    M.Ack = R.U32();
    M.SendTime = R.U32();
    M.EchoTime = R.U32();
    M.EchoHold = R.U16();
    M.Serial = R.U16();
    M.Stalls = R.U16();
    M.FirstTick = R.U32();
    // One byte per command, so a Count of 3 with 2 or 4 bytes left is refused. The bound on
    // FirstTick keeps FirstTick + Count from wrapping: with 3 commands it may be at most
    // UINT32_MAX - 3. A Count of 0 passes, and the datagram then carries just the ack and the
    // timing fields.
    const std::uint16_t Count = R.U16();
    // The count is checked against the bytes there before anything is allocated.
    if (Count > MaxCommands || R.Left() != Count || M.FirstTick < 1 || M.FirstTick > UINT32_MAX - Count)
        return std::nullopt;
    M.Commands.reserve(Count);
    for (std::uint16_t I = 0; I < Count; ++I) {
        const std::uint8_t Bits = R.U8();
        // One stray bit refuses the whole datagram, not just that command, as dropping one would
        // shift the ticks of those after it.
        if ((Bits & ~(TPlayerCommand::AllActions | TPlayerCommand::PauseRequest)) != 0)
            return std::nullopt;
        M.Commands.push_back(TPlayerCommand{Bits});
    }
    return R.Whole() ? std::optional<TMessage>(std::move(M)) : std::nullopt;
}

std::optional<TMessage> GetChange(TReader& R)
{
    TChange M;
    M.Serial = R.U16();
    M.Tick = R.U32();
    M.Settings = GetMatchSetup(R, TGameSpeedField::OneByte);
    M.InputDelay = GetDelay(R);
    if (M.Serial < 1 || M.Tick < 1)
        return std::nullopt;
    return R.Whole() ? std::optional<TMessage>(M) : std::nullopt;
}

std::optional<TMessage> GetHash(TReader& R)
{
    THash M;
    M.Tick = R.U32();
    M.Hash = R.U64();
    if (M.Tick < 1)
        return std::nullopt;
    return R.Whole() ? std::optional<TMessage>(M) : std::nullopt;
}

std::optional<TMessage> GetEnd(TReader& R)
{
    TEnd M;
    const std::uint8_t Reason = R.U8();
    M.Tick = R.U32();
    // Only the reason is checked here; a Tick of 0 passes, so the receiver has to judge the tick
    // itself.
    if (Reason < 1 || Reason > 3)
        return std::nullopt;
    M.Reason = static_cast<TEndReason>(Reason);
    return R.Whole() ? std::optional<TMessage>(M) : std::nullopt;
}

// The last branch takes whatever type is not listed, so a new message type needs its own branch
// before it or it would go out as Busy.
template <typename T>
constexpr TKind KindOf()
{
    if constexpr (std::is_same_v<T, THello>) return TKind::Hello;
    else if constexpr (std::is_same_v<T, TWelcome>) return TKind::Welcome;
    else if constexpr (std::is_same_v<T, TRefuse>) return TKind::Refuse;
    else if constexpr (std::is_same_v<T, TCommands>) return TKind::Commands;
    else if constexpr (std::is_same_v<T, TChange>) return TKind::Change;
    else if constexpr (std::is_same_v<T, THash>) return TKind::Hash;
    else if constexpr (std::is_same_v<T, TEnd>) return TKind::End;
    else if constexpr (std::is_same_v<T, TRematch>) return TKind::Rematch;
    else return TKind::Busy;
}

} // namespace

std::vector<std::uint8_t> Encode(const TMessage& Message)
{
    TWriter W;
    std::visit(
        [&W](const auto& M) {
            // The kind and the body both follow from the type held in the variant, so they cannot
            // disagree.
            W.U8(static_cast<std::uint8_t>(KindOf<std::decay_t<decltype(M)>>()));
            Put(W, M);
        },
        Message);
    return W.Take();
}

std::optional<TMessage> Decode(std::span<const std::uint8_t> Datagram)
{
    std::string Why;
    return Decode(Datagram, Why);
}

std::optional<TMessage> Decode(std::span<const std::uint8_t> Datagram, std::string& Why)
{
    // Set before any check, this stays the reason for every kind but Welcome. It is left in place
    // on success too, so Why means something only when nothing is returned.
    Why = "it is not a message of this game";
    if (Datagram.empty())
        return std::nullopt;
    TReader R(Datagram.subspan(1));
    // A byte that names no kind matches no case and falls through to the final return.
    switch (static_cast<TKind>(Datagram[0])) {
    case TKind::Hello: return GetHello(R);
    case TKind::Welcome: return GetWelcome(R, Why);
    case TKind::Refuse: return GetRefuse(R);
    case TKind::Commands: return GetCommands(R);
    case TKind::Change: return GetChange(R);
    case TKind::Hash: return GetHash(R);
    case TKind::End: return GetEnd(R);
    case TKind::Rematch: return GetRematch(R);
    case TKind::Busy: return GetBusy(R);
    }
    return std::nullopt;
}

} // namespace Net
