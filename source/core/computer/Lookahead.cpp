#include "core/computer/Lookahead.h"

#include <memory>

#include "core/platform/Random.h"

namespace {

// Puts the game's random generator and source back as they were, however the copy ends.
class TRandomKeeper {
public:
    TRandomKeeper() : FState(GetRandomState()), FSource(CurrentRandomSource()) { SetRandomSource(nullptr); }
    ~TRandomKeeper()
    {
        SetRandomState(FState);
        SetRandomSource(FSource);
    }
    TRandomKeeper(const TRandomKeeper&) = delete;
    TRandomKeeper& operator=(const TRandomKeeper&) = delete;

private:
    TRandomState FState;
    TRandomSource* FSource;
};

} // namespace

std::int32_t RunCopy(const TMatchState& Start, std::uint64_t Seed, int Ticks, const TCopyPolicy& Policy,
                     const TCopyScore& Score)
{
    const TRandomKeeper Keeper;
    // One copy a thread, made once: its playfields are as large as every match's.
    thread_local std::unique_ptr<TMatch> Copy;
    if (!Copy) {
        TMatchSettings Bare = DefaultMatchSettings();
        Bare.NumSurfaces = 0;
        Copy = std::make_unique<TMatch>(Bare);
        Copy->NewGame();
    }
    RestoreMatch(*Copy, Start);
    RandSeed(Seed);
    TMatchResult Result = TMatchResult::Running;
    for (int Tick = 0; Tick < Ticks && Result == TMatchResult::Running; ++Tick)
        Result = Copy->Tick(Policy(*Copy));
    return Score(*Copy, Result);
}
