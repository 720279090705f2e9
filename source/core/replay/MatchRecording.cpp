/*
 * Fills FReplay while a match runs. Start clears it and sets FRecording; after that Took stores
 * changes stamped with the ticks played so far and Ticked stores commands and periodic hashes, so
 * Took has to come before the Ticked of the tick its changes act in. Finish clears FRecording,
 * after which Took, Ticked and Leave do nothing until the next Start.
 */
#include "core/replay/MatchRecording.h"

#include <bit>

#include "core/match/MatchState.h"

void TMatchRecording::Start(const TMatch& Match, std::uint16_t GameSpeed, const TRandomState& Before,
                            std::uint64_t ComputerSeed)
{
    FReplay = TReplay{};
    FReplay.StartRandom = Before;
    FReplay.ComputerSeed = ComputerSeed;
    FReplay.Settings = MatchSettings(Match, GameSpeed);
    FReplay.StartMoveSkip = {false, Match.MoveSkip[1], Match.MoveSkip[2]};
    FRecording = true;
}

void TMatchRecording::Took(const TMatch& Match, const TMatchSettings& Before, float HueBefore)
{
    if (!FRecording)
        return;
    // A file's rate is 1 or more; the surfaces only act at the next match and are not kept.
    if (Match.ElevationRate != Before.ElevationRate && Match.ElevationRate >= 1)
        FReplay.AddChange(TOptionKind::ElevationRate, static_cast<std::uint32_t>(Match.ElevationRate));
    if (Match.Sabotage != Before.Sabotage)
        FReplay.AddChange(TOptionKind::Sabotage, Match.Sabotage ? 1 : 0);
    if (Match.MultiColor != Before.MultiColor)
        FReplay.AddChange(TOptionKind::MultiColor, Match.MultiColor ? 1 : 0);
    // The hue as the match's own rule left it, so that any player reads it back the same.
    if (std::bit_cast<std::uint32_t>(Match.Hue) != std::bit_cast<std::uint32_t>(HueBefore))
        FReplay.AddChange(TOptionKind::Hue, std::bit_cast<std::uint32_t>(Match.Hue));
}

void TMatchRecording::Ticked(const TMatch& Match, const TTickCommands& Commands, TMatchResult Result)
{
    if (!FRecording)
        return;
    FReplay.AddTick(Commands);
    // At the tick limit the recording ends with Result still Running, which ResultText gives as
    // "Left".
    if (Result != TMatchResult::Running || FReplay.Ticks >= MaxReplayTicks)
        Finish(Match, Result);
    else if (FReplay.Ticks % ReplayHashInterval == 0)
        FReplay.AddHash(StateHash(Match));
}

void TMatchRecording::Leave(const TMatch& Match)
{
    if (FRecording)
        Finish(Match, TMatchResult::Running);
}

// AddHash keeps one hash a tick: leaving right after tick 3000, which Ticked has already hashed,
// adds no second one, and leaving before the first tick adds none.
void TMatchRecording::Finish(const TMatch& Match, TMatchResult Result)
{
    FReplay.Result = Result;
    FReplay.AddHash(StateHash(Match));
    FRecording = false;
}
