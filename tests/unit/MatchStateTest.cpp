// A match's state saved and restored: it plays on exactly as before, and the hash sees every
// field that decides how it goes on.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/match/ColorConv.h"
#include "core/computer/ComputerPlayer.h"
#include "core/match/MatchState.h"
#include "core/platform/Random.h"
#include "ReplaySupport.h"

namespace {

struct TSyncCase {
    const char* Name;
    std::uint64_t Seed;
    std::function<void(TMatch&)> Setup;
    bool ComputerBoth = false;
    int Ticks = 20000;
};

bool SamePictures(const TMatch& A, const TMatch& B)
{
    for (int I = 1; I <= 2; ++I) {
        const TBitmap P = A.Screens[I]->Picture();
        const TBitmap Q = B.Screens[I]->Picture();
        if (P.Width() != Q.Width() || P.Height() != Q.Height() ||
            std::memcmp(P.Bits(), Q.Bits(), static_cast<std::size_t>(P.Width()) * P.Height() * 4) != 0)
            return false;
    }
    return true;
}

} // namespace

// At every tick: save, play 8 ticks, restore, play them again; the hashes of both runs agree
// tick for tick, and so do the pictures at the end of the 8. Restoring also puts the random
// source back, so no tick may read anything that the state does not hold.
TEST(MatchState, RestoredMatchesReplayTheSameTicks)
{
    ASSERT_EQ(CurrentRandomSource(), nullptr);
    const std::vector<TSyncCase> Cases = {
        {"default", 11, [](TMatch&) {}},
        {"multi-colour, no sabotage", 12, [](TMatch& M) { M.MultiColor = true; M.Sabotage = false; }},
        {"255 surfaces, elevation rate 3", 13, [](TMatch& M) { M.NumSurfaces = 255; M.ElevationRate = 3; }},
        // A low rate keeps the computers' match short.
        {"computer against itself", 14, [](TMatch& M) { M.ElevationRate = 2; }, true},
    };
    constexpr int Ahead = 8;
    for (const TSyncCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        RandSeed(Case.Seed);
        auto Match = std::make_unique<TMatch>();
        auto Shadow = std::make_unique<TMatch>();   // where the second run is replayed
        Case.Setup(*Match);
        Match->NewGame();
        TComputerSides Computers;
        Computers.Seed = Case.Seed;
        Computers.Set(1, Case.ComputerBoth);
        Computers.Set(2, Case.ComputerBoth);
        Computers.NewMatch();
        const std::vector<TTickCommands> Script = ScriptedCommands(Case.Seed, Case.Ticks + Ahead);
        const auto Play = [&](TMatch& M, int From, std::vector<std::uint64_t>& Hashes) {
            Hashes.clear();
            for (int T = From; T < From + Ahead; ++T) {
                TTickCommands Commands = Script[static_cast<std::size_t>(T)];
                Computers.Decide(M, Commands);
                const TMatchResult Result = M.Tick(Commands);
                if (Result != TMatchResult::Running)
                    break;
            }
            Hashes.push_back(StateHash(M));
        };
        std::vector<std::uint64_t> First, Second;
        int Tick = 0;
        bool Ended = false;
        TMatchState Saved;
        for (; Tick < Case.Ticks && !Ended; ++Tick) {
            SaveMatch(*Match, Saved);
            const TComputerSides::TState SavedComputers = Computers.SaveState();
            const std::uint64_t Before = StateHash(*Match);
            Play(*Match, Tick, First);
            // Into another match object, as a seek or a peer would.
            RestoreMatch(*Shadow, Saved);
            Computers.RestoreState(SavedComputers);
            ASSERT_EQ(StateHash(*Shadow), Before) << "tick " << Tick;
            Play(*Shadow, Tick, Second);
            ASSERT_EQ(First, Second) << "tick " << Tick;
            ASSERT_TRUE(SamePictures(*Match, *Shadow)) << "tick " << Tick;
            // Back to the saved tick and one step on.
            RestoreMatch(*Match, Saved);
            Computers.RestoreState(SavedComputers);
            TTickCommands Commands = Script[static_cast<std::size_t>(Tick)];
            Computers.Decide(*Match, Commands);
            Ended = Match->Tick(Commands) != TMatchResult::Running;
        }
        EXPECT_TRUE(Ended) << "after " << Tick << " ticks";
    }
}

// Each field that decides the match's course changes the hash; the pictures, which follow from
// the cells, do not.
TEST(MatchState, HashSeesEveryFieldThatDecidesTheMatch)
{
    ASSERT_EQ(CurrentRandomSource(), nullptr);
    RandSeed(5);
    auto Match = std::make_unique<TMatch>();
    Match->NewGame();
    for (int T = 0; T < 400; ++T)
        Match->Tick(TTickCommands{});
    ASSERT_GT(Match->Screens[1]->FlakeCount, 1);
    const TMatchState Base = SaveMatch(*Match);
    const std::uint64_t BaseHash = StateHash(*Match);

    struct TChange {
        const char* Name;
        std::function<void(TMatch&)> Apply;
        bool Changes;
    };
    const auto S1 = [](TMatch& M) -> TSnowScreen& { return *M.Screens[1]; };
    const auto S2 = [](TMatch& M) -> TSnowScreen& { return *M.Screens[2]; };
    const std::vector<TChange> Changes = {
        {"a cell", [&](TMatch& M) { S2(M).Pixels[40][300] = TPixelType::ice; }, true},
        {"a settled colour", [&](TMatch& M) { S1(M).SettledColor[5][100] = 7; }, true},
        {"a flake's column", [&](TMatch& M) { S1(M).Flakes[0].X = static_cast<std::int16_t>(S1(M).Flakes[0].X + 1); }, true},
        {"a flake's colour", [&](TMatch& M) { S1(M).Flakes[1].Color = 3; }, true},
        {"the flake count", [&](TMatch& M) { --S1(M).FlakeCount; }, true},
        {"the fallen count", [&](TMatch& M) { ++S2(M).FallenCount; }, true},
        {"a cursor", [&](TMatch& M) { ++S2(M).CursorY; }, true},
        {"the elevation", [&](TMatch& M) { ++S1(M).Elevation; }, true},
        {"a pen", [&](TMatch& M) { S2(M).Erasing = !S2(M).Erasing; }, true},
        {"a step", [&](TMatch& M) { S1(M).DX = 3; }, true},
        {"MoveSkip", [](TMatch& M) { M.MoveSkip[2] = !M.MoveSkip[2]; }, true},
        {"the hue", [](TMatch& M) { M.Hue += 0.075f; }, true},
        {"the elevation rate", [](TMatch& M) { ++M.ElevationRate; }, true},
        {"sabotage", [](TMatch& M) { M.Sabotage = !M.Sabotage; }, true},
        {"multi-colour", [](TMatch& M) { M.MultiColor = !M.MultiColor; }, true},
        {"the number of surfaces", [](TMatch& M) { ++M.NumSurfaces; }, true},
        {"the random state", [](TMatch&) { Random(10); }, true},
        {"a flake beyond the count", [&](TMatch& M) { S1(M).Flakes[39000].X = 9; }, false},
        {"a shown colour", [&](TMatch& M) { S1(M).ShownColor[100] ^= 0xFFu; }, false},
    };
    for (const TChange& Change : Changes) {
        SCOPED_TRACE(Change.Name);
        RestoreMatch(*Match, Base);
        ASSERT_EQ(StateHash(*Match), BaseHash);
        Change.Apply(*Match);
        EXPECT_EQ(StateHash(*Match) != BaseHash, Change.Changes);
    }
}
