// Random play on the match unit, no window: command storms, option changes, new games and changes
// of scale, with the invariants of a match checked as it goes. FROSTVEL_SOAK_TICKS sets the
// length (50,000 by default; make soak plays a million).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "MatchInvariants.h"
#include "core/settings/Settings.h"
#include "TestSupport.h"

namespace {

long SoakTicks()
{
    const char* Text = std::getenv("FROSTVEL_SOAK_TICKS");
    const long Ticks = Text ? std::strtol(Text, nullptr, 10) : 0;
    return Ticks > 0 ? Ticks : 50000;
}

} // namespace

TEST(MatchSoak, RandomPlayKeepsEveryInvariant)
{
    TSeededRandom Game(2026);
    std::mt19937_64 Player(1218);   // the players' choices, apart from the game's own draws
    const auto Chance = [&Player](int OneIn) { return Player() % static_cast<unsigned>(OneIn) == 0; };

    TSettings Settings;
    TMatch Match(Settings.Setup.Rules);
    TRandomGuard Guard(Match.Random, Game);
    Match.NewGame();
    TTickCommands Commands{};
    const long Ticks = SoakTicks();
    long Matches = 1, Results = 0;
    for (long T = 1; T <= Ticks; ++T) {
        // A storm: the actions of both players change often, and now and then all let go.
        for (int P = 1; P <= 2; ++P)
            for (int A = ActionUp; A <= ActionErase; ++A)
                if (Chance(6))
                    Commands[P].Set(A, !Commands[P].Holds(A));
        if (Chance(200))
            Commands = {};
        // The options change as the Options dialog changes them.
        if (Chance(3000))
            Settings.Setup.Rules.ElevationRate = static_cast<std::int16_t>(1 + Player() % 200);
        if (Chance(3000))
            Settings.Setup.Rules.Sabotage = !Settings.Setup.Rules.Sabotage;
        if (Chance(3000))
            Settings.Setup.Rules.MultiColor = !Settings.Setup.Rules.MultiColor;
        Match.Apply(Settings.Setup.Rules);

        const TMatchResult Result = Match.Tick(Commands);
        const bool Check = T % 1000 == 0;
        if (Check || Result != TMatchResult::Running) {
            const std::string Failure = MatchInvariantFailure(Match, Check);
            ASSERT_TRUE(Failure.empty()) << "tick " << T << " of match " << Matches << ":\n" << Failure;
        }
        if (Result != TMatchResult::Running || Chance(20000)) {
            Results += Result != TMatchResult::Running ? 1 : 0;
            Settings.Setup.Rules.NumSurfaces = static_cast<std::uint8_t>(Player() % 256);
            Match.Apply(Settings.Setup.Rules);
            Match.NewGame();
            ++Matches;
        }
    }
    RecordProperty("matches", static_cast<int>(Matches));
    std::printf("%ld ticks, %ld matches, %ld played to a result\n", Ticks, Matches, Results);
}
