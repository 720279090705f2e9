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
    FElevationRate = FReplay.Settings.Rules.ElevationRate;
    FSabotage = Match.Sabotage;
    FMultiColor = Match.MultiColor;
    FHue = Match.Hue;
    FRecording = true;
}

void TMatchRecording::Tick(const TMatch& Match, const TTickCommands& Commands)
{
    if (!FRecording)
        return;
    if (Match.ElevationRate != FElevationRate && Match.ElevationRate >= 1) {
        FElevationRate = Match.ElevationRate;
        FReplay.AddChange(TOptionKind::ElevationRate, static_cast<std::uint32_t>(FElevationRate));
    }
    if (Match.Sabotage != FSabotage) {
        FSabotage = Match.Sabotage;
        FReplay.AddChange(TOptionKind::Sabotage, FSabotage ? 1 : 0);
    }
    if (Match.MultiColor != FMultiColor) {
        FMultiColor = Match.MultiColor;
        FReplay.AddChange(TOptionKind::MultiColor, FMultiColor ? 1 : 0);
    }
    // Only a tick moves the hue, so a hue that differs from the last tick's was set from outside
    // (the Options dialog sets it back when multi-colour is switched).
    if (std::bit_cast<std::uint32_t>(Match.Hue) != std::bit_cast<std::uint32_t>(FHue)) {
        FHue = Match.Hue;
        FReplay.AddChange(TOptionKind::Hue, std::bit_cast<std::uint32_t>(FHue));
    }
    FReplay.AddTick(Commands);
}

void TMatchRecording::Ticked(const TMatch& Match, TMatchResult Result)
{
    if (!FRecording)
        return;
    FHue = Match.Hue;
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

void TMatchRecording::Finish(const TMatch& Match, TMatchResult Result)
{
    FReplay.Result = Result;
    FReplay.AddHash(StateHash(Match));
    FRecording = false;
}
