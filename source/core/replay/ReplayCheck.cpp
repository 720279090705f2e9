/*
 * Replays a file on a new TMatch and turns the outcome into an exit code and one line of text.
 * Reading errors return first; then the run is stepped until its end or its first mismatch, and
 * the result is compared last.
 */
#include "core/replay/ReplayCheck.h"

#include <cstdio>
#include <memory>

#include "core/match/ColorConv.h"
#include "core/match/MatchState.h"
#include "core/replay/ReplayFiles.h"
#include "core/replay/ReplayRun.h"

namespace {

std::string Hex(std::uint64_t Value)
{
    // Sixteen digits and the closing zero; leading zeros are kept, so hashes line up when compared
    // by eye.
    char Text[17];
    std::snprintf(Text, sizeof Text, "%016llx", static_cast<unsigned long long>(Value));
    return Text;
}

} // namespace

TReplayCheck CheckReplay(const QString& FileName)
{
    const TReplayReading Reading = ReadReplayFile(FileName);
    if (Reading.Error != TReplayError::None)
        return {2, FileName.toStdString() + ": " + Reading.Message};
    const TReplay& Replay = Reading.Replay;
    auto Match = std::make_unique<TMatch>();
    TReplayRun Run(Replay, *Match, false);
    // Stopping at the first mismatch leaves Match in the state that failed, so the StateHash
    // printed below belongs to that tick.
    while (!Run.AtEnd() && !Run.Mismatch())
        Run.Step();
    if (const auto Tick = Run.Mismatch()) {
        std::uint64_t Stored = 0;
        for (const TReplayHash& Hash : Replay.Hashes)
            if (Hash.Tick == *Tick)
                Stored = Hash.Hash;
        return {1, "Mismatch at tick " + std::to_string(*Tick) + ": state " + Hex(StateHash(*Match)) +
                       ", the replay has " + Hex(Stored)};
    }
    const std::string Played = std::string(ResultText(Run.Result())) + " after " + std::to_string(Run.Tick()) +
                               " ticks, state " + Hex(StateHash(*Match));
    // The game stops recording at a result: ticks after one are not of this game's making.
    if (Run.DecidedEarly())
        return {2, FileName.toStdString() + ": corrupt: the match was decided after " + std::to_string(Run.Tick()) +
                       " ticks, the replay claims " + std::to_string(Replay.Ticks)};
    // Reached only when no stored hash differed, so here just the recorded result disagrees with
    // the one played.
    if (Run.Result() != Replay.Result)
        return {1, "The replay says " + std::string(ResultText(Replay.Result)) + ", the match came out as " + Played};
    return {0, Played};
}
