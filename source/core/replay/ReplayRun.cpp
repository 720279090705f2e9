#include "core/replay/ReplayRun.h"

#include <algorithm>
#include <bit>

TReplayRun::TReplayRun(const TReplay& Replay, TMatch& Match, bool Seeking) : FReplay(Replay), FMatch(Match)
{
    // At most about a hundred snapshots (a megabyte each) however long the match.
    const std::uint32_t Hundredth = (Replay.Ticks / 100 + SnapshotInterval - 1) / SnapshotInterval * SnapshotInterval;
    FInterval = Seeking ? std::max(SnapshotInterval, Hundredth) : 0;
    FMatch.Apply(Replay.Settings.Rules);
    FMatch.MoveSkip = Replay.StartMoveSkip;
    FMatch.Random.SetState(Replay.StartRandom);
    FMatch.NewGame();
    Keep();
}

void TReplayRun::ApplyChanges()
{
    const std::vector<TOptionChange>& Changes = FReplay.Changes;
    for (; FAt.Change < Changes.size() && Changes[FAt.Change].Tick <= FAt.Tick; ++FAt.Change) {
        const TOptionChange& Change = Changes[FAt.Change];
        switch (Change.Kind) {
        case TOptionKind::ElevationRate: FMatch.ElevationRate = static_cast<std::int16_t>(Change.Value); break;
        case TOptionKind::Sabotage: FMatch.Sabotage = Change.Value != 0; break;
        case TOptionKind::MultiColor: FMatch.MultiColor = Change.Value != 0; break;
        case TOptionKind::Hue: FMatch.Hue = std::bit_cast<float>(Change.Value); break;
        }
    }
}

TMatchResult TReplayRun::Step()
{
    if (AtEnd())
        return FAt.Result;
    ApplyChanges();
    TTickCommands Commands{};
    for (int I = 1; I <= 2; ++I) {
        const TCommandRun& Run = FReplay.Runs[I][FAt.Run[I]];
        Commands[I] = Run.Command;
        if (++FAt.InRun[I] == Run.Length) {
            ++FAt.Run[I];
            FAt.InRun[I] = 0;
        }
    }
    FAt.Result = FMatch.Tick(Commands);
    ++FAt.Tick;
    const std::vector<TReplayHash>& Hashes = FReplay.Hashes;
    if (FAt.Hash < Hashes.size() && Hashes[FAt.Hash].Tick == FAt.Tick) {
        if (!FMismatch && Hashes[FAt.Hash].Hash != StateHash(FMatch))
            FMismatch = FAt.Tick;
        ++FAt.Hash;
    }
    // The options that act after the last tick belong to the picture at the end too.
    if (AtEnd())
        ApplyChanges();
    if (FInterval != 0 && FAt.Tick % FInterval == 0)
        Keep();
    return FAt.Result;
}

void TReplayRun::Keep()
{
    if (FSnapshots.contains(FAt.Tick))
        return;
    TSnapshot& Snapshot = FSnapshots[FAt.Tick];
    Snapshot.Position = FAt;
    Snapshot.State = FMatch;
}

void TReplayRun::GoTo(const TSnapshot& Snapshot)
{
    FAt = Snapshot.Position;
    FMatch = Snapshot.State;
}

bool TReplayRun::Seek(std::uint32_t Tick, std::uint32_t MaxSteps)
{
    Tick = std::min(Tick, FReplay.Ticks);
    // From the nearest snapshot at or before Tick, unless playing on from here is shorter.
    const auto Nearest = std::prev(FSnapshots.upper_bound(Tick));
    if (FAt.Tick > Tick || FAt.Tick < Nearest->first)
        GoTo(Nearest->second);
    for (std::uint32_t Steps = 0; FAt.Tick < Tick && !AtEnd(); ++Steps) {
        if (Steps == MaxSteps)
            return false;
        Step();
    }
    return true;
}
