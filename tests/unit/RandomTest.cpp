// The game's random source: the built-in generator and the sources tests install.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "TestSupport.h"
#include "core/platform/Random.h"

TEST(Random, BuiltInGeneratorIsInRangeReproducibleAndEven)
{
    TRandom Random;
    for (const std::int32_t n : {0, -1, INT_MIN})
        EXPECT_EQ(Random(n), 0);
    Random.SetSeed(42);
    std::vector<std::int32_t> First;
    for (int I = 0; I < 100; ++I)
        First.push_back(Random(1000));
    Random.SetSeed(42);
    for (int I = 0; I < 100; ++I)
        ASSERT_EQ(Random(1000), First[static_cast<std::size_t>(I)]);
    for (const std::int32_t n : {1, 2, 3, 158, INT_MAX})
        for (int I = 0; I < 1000; ++I) {
            const std::int32_t Value = Random(n);
            ASSERT_TRUE(Value >= 0 && Value < n) << Value << " from Random(" << n << ")";
        }
    // 60000 draws of a fixed seed: each value within 3% of its share.
    for (const std::int32_t n : {2, 3, 5}) {
        std::vector<int> Counts(static_cast<std::size_t>(n));
        for (int I = 0; I < 60000; ++I)
            ++Counts[static_cast<std::size_t>(Random(n))];
        for (const int Count : Counts)
            EXPECT_NEAR(Count, 60000 / n, 60000 / n * 0.03) << "Random(" << n << ")";
    }
}

TEST(Random, AnInstalledSourceAnswersWithinRange)
{
    struct TWild : TRandomSource {
        std::int32_t Answer = 0;
        std::int32_t Next(std::int32_t) override { return Answer; }
    } Wild;
    TRandom Random;
    TRandomGuard Guard(Random, Wild);
    Wild.Answer = 7;
    EXPECT_EQ(Random(2), 1);
    Wild.Answer = -3;
    EXPECT_EQ(Random(2), 0);
    Wild.Answer = 1;
    EXPECT_EQ(Random(0), 0);
    {
        TScriptedRandom Inner{4};
        TRandomGuard InnerGuard(Random, Inner);
        EXPECT_EQ(Random(5), 4);
    }
    EXPECT_EQ(Random.Source(), &Wild);
}

TEST(Random, AScriptedSourceFailsTheTestWhenItRunsOutOrAnswersOutOfRange)
{
    EXPECT_NONFATAL_FAILURE(
        {
            TScriptedRandom Script{};
            TRandom Random;
            TRandomGuard Guard(Random, Script);
            Random(2);
        },
        "ran out");
    EXPECT_NONFATAL_FAILURE(
        {
            TScriptedRandom Script{2};
            TRandom Random;
            TRandomGuard Guard(Random, Script);
            Random(2);
        },
        "outside");
}

// A saved match restores the generator with it, so the numbers after the restore are the ones
// that came after the save; an all-zero state (never a saved one) leaves the generator working.
TEST(Random, ARestoredStateRepeatsTheSameNumbers)
{
    TRandom Random(77);
    Random(10);
    const TRandomState Saved = Random.State();
    std::vector<std::int32_t> First, Again;
    for (int I = 0; I < 50; ++I)
        First.push_back(Random(1000));
    Random.SetState(Saved);
    for (int I = 0; I < 50; ++I)
        Again.push_back(Random(1000));
    EXPECT_EQ(First, Again);

    Random.SetState(TRandomState{});
    EXPECT_NE(Random.State(), TRandomState{});
    // A copy is the generator at that point: both go on with the same numbers.
    TRandom Copy = Random;
    for (int I = 0; I < 50; ++I)
        ASSERT_EQ(Copy(1000), Random(1000));
}

// The snowfall takes its Random(2) numbers in batches; a skipped draw must draw nothing, and
// the generator must end where the same draws through Random(2) leave it.
TEST(Random, RandomBitsGiveTheNumbersOfRandomTwoInTheSameOrder)
{
    TRandom Random;
    for (const int Draws : {0, 1, 63, 64, 65, 200}) {
        SCOPED_TRACE(Draws);
        std::vector<std::int32_t> Expected;
        Random.SetSeed(77);
        for (int I = 0; I < Draws; ++I)
            Expected.push_back(Random(2));
        const std::int32_t After = Random(1000);

        Random.SetSeed(77);
        TRandomBits Bits(Random);
        std::vector<std::int32_t> Got;
        for (int I = 0; Got.size() < static_cast<std::size_t>(Draws); ++I) {
            const bool Draw = I % 3 != 1;   // every third call draws nothing
            const auto Bit = static_cast<std::int32_t>(Bits.Next(Draw));
            if (Draw)
                Got.push_back(Bit);
            else
                ASSERT_EQ(Bit, 0);
        }
        Bits.Commit();
        EXPECT_EQ(Got, Expected);
        EXPECT_EQ(Random(1000), After);
    }
}
