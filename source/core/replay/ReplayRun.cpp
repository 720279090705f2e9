/*
 * Plays a recorded match on the caller's TMatch and moves about in it. Step hands this object to
 * FLoop as its tick source, and NextInput supplies the recorded commands and options. FAt holds
 * the place in the recorded lists and must move together with FMatch, so each snapshot stores
 * both.
 */
#include "core/replay/ReplayRun.h"

#include <algorithm>

TReplayRun::TReplayRun(const TReplay& Replay, TMatch& Match, bool Seeking) : FReplay(Replay), FMatch(Match)
{
    // At most about a hundred snapshots (a megabyte each) however long the match.
    const std::uint32_t Hundredth = (Replay.Ticks / 100 + SnapshotInterval - 1) / SnapshotInterval * SnapshotInterval;
    // Hundredth is rounded up to a multiple of 500: 120000 ticks give 1200, so a snapshot every
    // 1500.
    FInterval = Seeking ? std::max(SnapshotInterval, Hundredth) : 0;
    FMatch.Apply(Replay.Settings.Rules);
    FMatch.MoveSkip = Replay.StartMoveSkip;
    FMatch.Random.SetState(Replay.StartRandom);
    FMatch.NewGame();
    // The snapshot of tick 0 guarantees Seek one at or before any tick.
    Keep();
}

TTickInput TReplayRun::DueChanges(const TMatch& Match)
{
    const std::vector<TOptionChange>& Changes = FReplay.Changes;
    const std::size_t First = FAt.Change;
    while (FAt.Change < Changes.size() && Changes[FAt.Change].Tick <= FAt.Tick)
        ++FAt.Change;
    return ChangesAsInput(std::span(Changes).subspan(First, FAt.Change - First), Match);
}

TTickInput TReplayRun::NextInput(const TMatch& Match)
{
    TTickInput Input = DueChanges(Match);
    for (int I = 1; I <= 2; ++I) {
        // Each player's runs must cover every tick played; the index moves on only when a run's
        // length is used up.
        const TCommandRun& Run = FReplay.Runs[I][FAt.Run[I]];
        Input.Commands[I] = Run.Command;
        if (++FAt.InRun[I] == Run.Length) {
            ++FAt.Run[I];
            FAt.InRun[I] = 0;
        }
    }
    return Input;
}

TMatchResult TReplayRun::Step()
{
    if (AtEnd())
        return FAt.Result;
    FAt.Result = FLoop.Step(*this).value_or(TMatchResult::Running);
    ++FAt.Tick;
    const std::vector<TReplayHash>& Hashes = FReplay.Hashes;
    if (FAt.Hash < Hashes.size() && Hashes[FAt.Hash].Tick == FAt.Tick) {
        // FMismatch is kept outside FAt, so going back to a snapshot does not forget it.
        if (!FMismatch && Hashes[FAt.Hash].Hash != StateHash(FMatch))
            FMismatch = FAt.Tick;
        ++FAt.Hash;
    }
    // The options that act after the last tick belong to the picture at the end too.
    if (AtEnd())
        FLoop.Take(DueChanges(FMatch));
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
    // At tick 700 with a target of 900, snapshot 500 is passed over; a target of 1600 jumps to
    // 1500 if that one is kept.
    if (FAt.Tick > Tick || FAt.Tick < Nearest->first)
        GoTo(Nearest->second);
    for (std::uint32_t Steps = 0; FAt.Tick < Tick && !AtEnd(); ++Steps) {
        if (Steps == MaxSteps)
            return false;
        Step();
    }
    return true;
}
