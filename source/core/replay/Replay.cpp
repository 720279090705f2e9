/*
 * Builds a TReplay tick by tick and turns it into file bytes and back. AddTick, AddChange and
 * AddHash all stamp or count by Ticks, which only AddTick advances. EncodeReplay puts a head
 * before the compressed EncodeBody; DecodeReplay checks the head, then runs Inflate and
 * DecodeBody. EncodeBody and DecodeBody must go through the same fields in the same order, and
 * DecodeBody refuses whatever breaks the rules that the Add methods keep.
 */
#include "core/replay/Replay.h"

#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstring>
#include <zlib.h>

#include "core/platform/ByteFields.h"

namespace {

constexpr char Magic[8] = {'F', 'V', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr std::size_t HeadSize = 16;
// A body larger than this is not one the game wrote (a day-long match is a few megabytes).
constexpr std::size_t MaxBodySize = 64u << 20;

using TWriter = TByteWriter;
using TReader = TByteReader;

std::string EncodeBody(const TReplay& Replay)
{
    TWriter Out;
    for (const std::uint64_t Word : Replay.StartRandom)
        Out.Fixed(Word);
    PutMatchSetup(Out, Replay.Settings, TGameSpeedField::TwoBytes);
    // Player 1 is bit 0 and player 2 bit 1, so both skipping gives 3, the largest value DecodeBody
    // accepts.
    Out.Byte(static_cast<std::uint8_t>((Replay.StartMoveSkip[1] ? 1 : 0) | (Replay.StartMoveSkip[2] ? 2 : 0)));
    Out.Varint(Replay.Ticks);
    Out.Byte(static_cast<std::uint8_t>(Replay.Result));
    for (int I = 1; I <= 2; ++I) {
        Out.Varint(static_cast<std::uint32_t>(Replay.Runs[I].size()));
        for (const TCommandRun& Run : Replay.Runs[I]) {
            Out.Byte(Run.Command.Bits);
            Out.Varint(Run.Length);
        }
    }
    // Ticks as steps from the one before, so that they stay short.
    Out.Varint(static_cast<std::uint32_t>(Replay.Changes.size()));
    // Changes at ticks 5, 5 and 12 are written as 5, 0 and 7. The list must be in tick order,
    // since a step back would wrap to a huge unsigned number.
    std::uint32_t Last = 0;
    for (const TOptionChange& Change : Replay.Changes) {
        Out.Varint(Change.Tick - Last);
        Last = Change.Tick;
        Out.Byte(static_cast<std::uint8_t>(Change.Kind));
        Out.Varint(Change.Value);
    }
    Out.Varint(static_cast<std::uint32_t>(Replay.Hashes.size()));
    Last = 0;
    for (const TReplayHash& Hash : Replay.Hashes) {
        Out.Varint(Hash.Tick - Last);
        Last = Hash.Tick;
        Out.Fixed(Hash.Hash);
    }
    // The seed stays last: a body of format 1 simply ends after the hashes, so DecodeBody reads
    // both formats with the same code up to here.
    Out.Fixed(Replay.ComputerSeed);
    return std::move(Out.Bytes);
}

// Used by AddChange when recording and by DecodeBody when reading, so that a change which was kept
// also reads back. Narrowing the ranges here would make older files with the dropped values
// corrupt.
bool ValidChange(TOptionKind Kind, std::uint32_t Value)
{
    switch (Kind) {
    case TOptionKind::ElevationRate:
        return Value >= std::uint32_t{MinElevationRate} && Value <= std::uint32_t{MaxElevationRate};
    case TOptionKind::Sabotage:
    case TOptionKind::MultiColor: return Value <= 1;
    case TOptionKind::Hue: {
        // The hues the game itself uses; anything else (a NaN above all) would not cut to a colour.
        const float Hue = std::bit_cast<float>(Value);
        // A NaN fails both comparisons, so it is refused without a test of its own.
        return Hue >= 0.0f && Hue <= 255.0f;
    }
    }
    // Reached for a Kind outside the enum, which DecodeBody can pass in because it casts the byte
    // even after its range check has failed.
    return false;
}

// The body as written by EncodeBody (of format Format), checked throughout: false for anything
// else.
bool DecodeBody(const std::string& Body, std::uint16_t Format, TReplay& Replay)
{
    TReader In(Body.data(), Body.size());
    for (std::uint64_t& Word : Replay.StartRandom)
        Word = In.Fixed<std::uint64_t>();
    In.Require(std::any_of(Replay.StartRandom.begin(), Replay.StartRandom.end(), [](std::uint64_t W) { return W != 0; }));
    Replay.Settings = GetMatchSetup(In, TGameSpeedField::TwoBytes);
    const std::uint8_t MoveSkip = In.Byte();
    In.Require(MoveSkip <= 3);
    Replay.StartMoveSkip = {false, (MoveSkip & 1) != 0, (MoveSkip & 2) != 0};
    Replay.Ticks = In.Varint();
    In.Require(Replay.Ticks <= MaxReplayTicks);
    const std::uint8_t Result = In.Byte();
    In.Require(Result <= static_cast<std::uint8_t>(TMatchResult::Draw));
    Replay.Result = static_cast<TMatchResult>(Result);
    for (int I = 1; I <= 2 && In.Good(); ++I) {
        // A run takes at least 2 bytes, one for the command and one or more for the length. In the
        // same way a change takes at least 3 and a hash at least 9 (one for the step, eight for
        // the hash); a change to an entry's layout has to change these numbers too.
        const std::uint32_t Count = In.Count(2);
        std::vector<TCommandRun>& Runs = Replay.Runs[I];
        Runs.reserve(Count);
        // 64 bits wide, so that many 32-bit lengths cannot wrap round to a sum that happens to
        // equal Ticks.
        std::uint64_t Total = 0;
        for (std::uint32_t N = 0; N < Count && In.Good(); ++N) {
            TCommandRun Run;
            const std::uint8_t Bits = In.Byte();
            In.Require(Bits <= TPlayerCommand::AllActions);
            Run.Command = TPlayerCommand::FromBits(Bits);
            Run.Length = In.Varint();
            In.Require(Run.Length >= 1);
            Total += Run.Length;
            Runs.push_back(Run);
        }
        // Both players need a command for every tick. With Ticks 0 this allows no runs at all,
        // since each is at least 1 long.
        In.Require(Total == Replay.Ticks);
    }
    const std::uint32_t Changes = In.Count(3);
    Replay.Changes.reserve(Changes);
    std::uint64_t Tick = 0;
    for (std::uint32_t N = 0; N < Changes && In.Good(); ++N) {
        TOptionChange Change;
        Tick += In.Varint();
        const std::uint8_t Kind = In.Byte();
        Change.Value = In.Varint();
        // A step of 0 is fine here, as several options may change before the same tick, and so is
        // Tick equal to Ticks: a change made after the last tick played.
        In.Require(Tick <= Replay.Ticks && Kind >= 1 && Kind <= static_cast<std::uint8_t>(TOptionKind::Hue));
        Change.Tick = static_cast<std::uint32_t>(Tick);
        Change.Kind = static_cast<TOptionKind>(Kind);
        In.Require(ValidChange(Change.Kind, Change.Value));
        Replay.Changes.push_back(Change);
    }
    const std::uint32_t Hashes = In.Count(9);
    Replay.Hashes.reserve(Hashes);
    Tick = 0;
    for (std::uint32_t N = 0; N < Hashes && In.Good(); ++N) {
        TReplayHash Hash;
        const std::uint32_t Step = In.Varint();
        Tick += Step;
        // One hash a tick at most, none before the first tick or after the last.
        In.Require(Step >= 1 && Tick <= Replay.Ticks);
        Hash.Tick = static_cast<std::uint32_t>(Tick);
        Hash.Hash = In.Fixed<std::uint64_t>();
        Replay.Hashes.push_back(Hash);
    }
    // For format 1 the seed keeps its default of 0.
    if (Format >= 2)
        Replay.ComputerSeed = In.Fixed<std::uint64_t>();
    return In.Good() && In.AtEnd();
}

// Inflates Compressed (a 4-byte big-endian length, then a zlib stream, as qCompress makes
// it) into Body, growing Body only as the stream really gives bytes. False with Truncated set
// when the stream ends early.
bool Inflate(const char* Compressed, std::size_t Size, std::string& Body, bool& Truncated)
{
    // The caller reads Truncated only after a false return, to tell a file cut short from a
    // corrupt one.
    Truncated = false;
    if (Size < 4) {
        Truncated = true;
        return false;
    }
    // The claim is tested before anything is allocated. For a Size of 100 the limit is 1032 * 100
    // + 64 = 103264 bytes; a larger claim counts as corrupt, not truncated.
    const std::uint32_t Claimed = qFromBigEndian<std::uint32_t>(Compressed);
    // Deflate makes at most 1032 bytes of a byte: a larger claim is not this stream's.
    if (Claimed > MaxBodySize || Claimed > 1032 * static_cast<std::uint64_t>(Size) + 64)
        return false;
    z_stream Stream{};
    if (inflateInit(&Stream) != Z_OK)
        return false;
    Stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Compressed + 4));
    Stream.avail_in = static_cast<uInt>(Size - 4);
    constexpr std::size_t Chunk = 64 * 1024;
    int Status = Z_OK;
    while (Status == Z_OK) {
        // Had never exceeds Claimed + 1, so the subtraction below cannot wrap. A claim of 100000
        // gives rooms of 65536 and then 34465 bytes; if the stream fills both, the next room is 0
        // and the loop ends with Status still Z_OK, which fails the check after it.
        const std::size_t Had = Body.size();
        // Never beyond the claimed length plus one byte, which tells a longer stream.
        const std::size_t Room = std::min<std::size_t>(Chunk, Claimed + 1 - Had);
        if (Room == 0)
            break;
        Body.resize(Had + Room);
        Stream.next_out = reinterpret_cast<Bytef*>(Body.data() + Had);
        Stream.avail_out = static_cast<uInt>(Room);
        Status = inflate(&Stream, Z_NO_FLUSH);
        // Cuts off the part of the room that inflate left unfilled, so Body holds only real
        // output.
        Body.resize(Had + Room - Stream.avail_out);
        // Z_BUF_ERROR means inflate could make no progress; with no input left, the stream stopped
        // before its end mark.
        if (Status == Z_BUF_ERROR && Stream.avail_in == 0) {
            Truncated = true;
            break;
        }
    }
    // All three must hold: the stream reached its end with its checksum right, nothing follows it,
    // and it gave exactly the claimed length.
    const bool Complete = Status == Z_STREAM_END && Stream.avail_in == 0 && Body.size() == Claimed;
    // Both breaks and the normal end of the loop come through here, so zlib's state is freed on
    // each of them.
    inflateEnd(&Stream);
    return Complete;
}

TReplayReading Refused(TReplayError Error, std::string Message)
{
    TReplayReading Reading;
    Reading.Error = Error;
    Reading.Message = std::move(Message);
    return Reading;
}

} // namespace

// Run-length coding for each player: commands A, A, B become {A, 2}, {B, 1}. Both lists grow by
// one tick in each call, which keeps their lengths adding up to Ticks. At MaxReplayTicks the tick
// is dropped whole, as DecodeBody would refuse a longer replay.
void TReplay::AddTick(const TTickCommands& Commands)
{
    if (Ticks >= MaxReplayTicks)
        return;
    for (int I = 1; I <= 2; ++I) {
        std::vector<TCommandRun>& List = Runs[I];
        if (!List.empty() && List.back().Command == Commands[I])
            ++List.back().Length;
        else
            List.push_back({Commands[I], 1});
    }
    ++Ticks;
}

// After 5 ticks a change is stamped 5 and acts in the sixth. An invalid value is dropped silently.
// Since Ticks never goes down, appending keeps the list in the order EncodeBody needs.
void TReplay::AddChange(TOptionKind Kind, std::uint32_t Value)
{
    if (ValidChange(Kind, Value))
        Changes.push_back({Ticks, Kind, Value});
}

// Call it after the AddTick it belongs to. Tick 0 and a second hash for one tick are skipped
// because DecodeBody demands steps of at least 1.
void TReplay::AddHash(std::uint64_t Hash)
{
    if (Ticks == 0 || (!Hashes.empty() && Hashes.back().Tick == Ticks))
        return;
    Hashes.push_back({Ticks, Hash});
}

TMatchSetup MatchSettings(const TMatch& Match, std::uint16_t GameSpeed)
{
    TMatchSetup Settings;
    Settings.GameSpeed = GameSpeedInRange(GameSpeed);
    Settings.Rules.ElevationRate = std::max<std::int16_t>(Match.ElevationRate, MinElevationRate);
    Settings.Rules.NumSurfaces = Match.NumSurfaces;
    Settings.Rules.Sabotage = Match.Sabotage;
    Settings.Rules.MultiColor = Match.MultiColor;
    return Settings;
}

TTickInput ChangesAsInput(std::span<const TOptionChange> Changes, const TMatch& Match)
{
    TTickInput Input;
    if (Changes.empty())
        return Input;
    // Starts from the match's present rules, so options without a change keep their values; of two
    // changes to one option the later wins.
    TMatchSettings Settings = Match.Rules();
    float Hue = Match.Hue;
    for (const TOptionChange& Change : Changes) {
        switch (Change.Kind) {
        // The cast keeps the value, as ValidChange has held the rate within MinElevationRate and
        // MaxElevationRate.
        case TOptionKind::ElevationRate: Settings.ElevationRate = static_cast<std::int16_t>(Change.Value); break;
        case TOptionKind::Sabotage: Settings.Sabotage = Change.Value != 0; break;
        case TOptionKind::MultiColor: Settings.MultiColor = Change.Value != 0; break;
        case TOptionKind::Hue: Hue = std::bit_cast<float>(Change.Value); break;
        }
    }
    Input.Settings = Settings;
    Input.Hue = Hue;
    return Input;
}

const char* ResultText(TMatchResult Result)
{
    switch (Result) {
    case TMatchResult::Player1Wins: return "Player 1 wins";
    case TMatchResult::Player2Wins: return "Player 2 wins";
    case TMatchResult::Draw: return "Draw";
    case TMatchResult::Running: break;
    }
    return "Left";
}

QByteArray EncodeReplay(const TReplay& Replay)
{
    const std::string Body = EncodeBody(Replay);
    const QByteArray Compressed = qCompress(reinterpret_cast<const uchar*>(Body.data()),
                                            static_cast<qsizetype>(Body.size()), 9);
    TWriter Head;
    for (const char C : Magic)
        Head.Byte(static_cast<std::uint8_t>(C));
    // The head comes to 8 + 2 + 2 + 4 = 16 bytes, which HeadSize must match. The length counts the
    // 4-byte prefix that qCompress adds, and Inflate expects it.
    Head.Fixed(ReplayFormatVersion);
    Head.Fixed(RulesVersion);
    Head.Fixed(static_cast<std::uint32_t>(Compressed.size()));
    QByteArray File = QByteArray::fromStdString(Head.Bytes);
    File.append(Compressed);
    return File;
}

TReplayReading DecodeReplay(const QByteArray& Bytes)
{
    const auto Size = static_cast<std::size_t>(Bytes.size());
    if (Size == 0)
        return Refused(TReplayError::NotAReplay, "not a replay (the file is empty)");
    // Compares only as many bytes as there are, so a file holding just the first three magic
    // letters goes on to be called truncated, not "not a replay".
    if (std::memcmp(Bytes.constData(), Magic, std::min(Size, sizeof Magic)) != 0)
        return Refused(TReplayError::NotAReplay, "not a replay");
    if (Size < HeadSize)
        return Refused(TReplayError::Truncated, "truncated");
    TReader Head(Bytes.constData() + sizeof Magic, HeadSize - sizeof Magic);
    const auto Format = Head.Fixed<std::uint16_t>();
    const auto Rules = Head.Fixed<std::uint16_t>();
    const auto Length = Head.Fixed<std::uint32_t>();
    if (Format > ReplayFormatVersion)
        return Refused(TReplayError::NewerFormat, "a newer format (version " + std::to_string(Format) +
                                                      ") than this build reads (version " +
                                                      std::to_string(ReplayFormatVersion) + ")");
    if (Format < 1)
        return Refused(TReplayError::Corrupt, "corrupt (format version 0)");
    if (Rules != RulesVersion)
        return Refused(TReplayError::OtherRules, "made by rules version " + std::to_string(Rules) +
                                                     ", this build plays rules version " +
                                                     std::to_string(RulesVersion));
    // Size is at least HeadSize by now, so the subtraction cannot wrap. With a Length of 100, a
    // file of 110 bytes is truncated, 116 is right and 120 is corrupt.
    if (Size - HeadSize < Length)
        return Refused(TReplayError::Truncated, "truncated");
    if (Size - HeadSize > Length)
        return Refused(TReplayError::Corrupt, "corrupt (bytes after its end)");
    std::string Body;
    bool Truncated = false;
    if (!Inflate(Bytes.constData() + HeadSize, Length, Body, Truncated))
        return Refused(Truncated ? TReplayError::Truncated : TReplayError::Corrupt, Truncated ? "truncated" : "corrupt");
    TReplayReading Reading;
    // DecodeBody may leave Reading.Replay half filled when it fails; Refused returns a fresh
    // reading, so none of that gets out.
    if (!DecodeBody(Body, Format, Reading.Replay))
        return Refused(TReplayError::Corrupt, "corrupt");
    return Reading;
}
