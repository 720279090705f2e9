// Any bytes as a replay file, and the same bytes as the body inside a well-made file head (a
// mutation of a whole file seldom gets through zlib, so the body's decoder would hardly be
// reached): the reader gives a replay or says why not, and a replay it gives is whole: runs that
// add up to its ticks, changes and hashes in tick order within them. A short one is played too,
// which must not step outside its runs.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "core/match/MatchUnit.h"
#include "core/replay/Replay.h"
#include "core/replay/ReplayRun.h"

namespace {

// A file with the head of this build and Body, compressed, after it.
QByteArray FileAround(const QByteArray& Body)
{
    static const QByteArray Head = EncodeReplay(TReplay{}).left(16);
    const QByteArray Compressed = qCompress(Body, 1);
    QByteArray File = Head;
    for (int Byte = 0; Byte < 4; ++Byte)
        File[12 + Byte] = static_cast<char>((static_cast<std::uint32_t>(Compressed.size()) >> (8 * Byte)) & 0xFF);
    File.append(Compressed);
    return File;
}

void Check(const TReplayReading& Reading)
{
    Require((Reading.Error == TReplayError::None) == Reading.Message.empty(), "a message exactly for a refusal");
    if (Reading.Error != TReplayError::None)
        return;
    const TReplay& Replay = Reading.Replay;
    for (int I = 1; I <= 2; ++I) {
        std::uint64_t Total = 0;
        for (const TCommandRun& Run : Replay.Runs[I]) {
            Require(Run.Length >= 1 && Run.Command.Bits <= TPlayerCommand::AllActions, "a run of a command");
            Total += Run.Length;
        }
        Require(Total == Replay.Ticks, "runs that add up to the ticks");
    }
    std::uint32_t Last = 0;
    for (const TOptionChange& Change : Replay.Changes) {
        Require(Change.Tick >= Last && Change.Tick <= Replay.Ticks, "changes in tick order");
        Last = Change.Tick;
    }
    Last = 0;
    for (const TReplayHash& Hash : Replay.Hashes) {
        Require(Hash.Tick > Last && Hash.Tick <= Replay.Ticks, "hashes in tick order");
        Last = Hash.Tick;
    }
    Require(DecodeReplay(EncodeReplay(Replay)).Replay == Replay, "a replay read back as written");
    if (Replay.Ticks <= 600) {
        static auto* Match = new TMatch();
        TReplayRun Run(Replay, *Match);
        while (!Run.AtEnd())
            Run.Step();
        Run.Seek(Replay.Ticks / 2);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const QByteArray Bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    Check(DecodeReplay(Bytes));
    Check(DecodeReplay(FileAround(Bytes)));
    return 0;
}
