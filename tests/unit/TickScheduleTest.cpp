// When the game clock's ticks run, as a table of due times and wake times: no clock, no sleep.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/platform/TickSchedule.h"

namespace {

constexpr std::int64_t Ms = 1'000'000;

struct TPlanCase {
    const char* Name;
    std::int64_t IntervalMs;
    std::int64_t Due;
    std::int64_t Now;
    int Ticks;
    std::int64_t NextDue;
};

void PrintTo(const TPlanCase& Case, std::ostream* Out) { *Out << Case.Name; }

class TickPlan : public ::testing::TestWithParam<TPlanCase> {};

TEST_P(TickPlan, RunsTheDueTicksAndWakesAtTheNextDueTime)
{
    const TPlanCase& Case = GetParam();
    const TTickPlan Plan = PlanTicks(Case.Due, Case.Now, Case.IntervalMs * Ms, MaxCatchUp(Case.IntervalMs));
    EXPECT_EQ(Plan.Ticks, Case.Ticks);
    EXPECT_EQ(Plan.NextDue, Case.NextDue);
}

INSTANTIATE_TEST_SUITE_P(
    , TickPlan,
    ::testing::Values(
        TPlanCase{"Early", 30, 100 * Ms, 99 * Ms, 0, 100 * Ms},
        TPlanCase{"OnTime", 30, 100 * Ms, 100 * Ms, 1, 130 * Ms},
        // The phase is kept: a late wake does not push every later tick back.
        TPlanCase{"AlittleLate", 30, 100 * Ms, 101 * Ms, 1, 130 * Ms},
        // So late that the next due time would follow within 2 ms: one interval from now instead.
        TPlanCase{"LateByAlmostAnInterval", 30, 100 * Ms, 129 * Ms, 1, 159 * Ms},
        TPlanCase{"TwoDue", 30, 100 * Ms, 135 * Ms, 2, 160 * Ms},
        TPlanCase{"TwoDueTheNextAt1ms", 30, 100 * Ms, 159 * Ms, 2, 189 * Ms},
        TPlanCase{"TwoDueTheNextAt2ms", 30, 100 * Ms, 158 * Ms, 2, 160 * Ms},
        TPlanCase{"FiveDue", 30, 100 * Ms, 230 * Ms, 5, 250 * Ms},
        // A stall: the last five are made up, the rest dropped, the pace restarts from now.
        TPlanCase{"SixDue", 30, 100 * Ms, 250 * Ms, 5, 280 * Ms},
        TPlanCase{"LongStall", 30, 100 * Ms, 10'000 * Ms, 5, 10'030 * Ms},
        // At 1 ms a tick: 50 ms of play made up, and the phase kept however late the wake.
        TPlanCase{"FastOnTime", 1, 100 * Ms, 100 * Ms + 300'000, 1, 101 * Ms},
        TPlanCase{"FastLate", 1, 100 * Ms, 100 * Ms + 900'000, 1, 101 * Ms},
        TPlanCase{"FastStall", 1, 100 * Ms, 200 * Ms, 50, 201 * Ms},
        TPlanCase{"FastFortyDue", 1, 100 * Ms, 139 * Ms + 900'000, 40, 140 * Ms},
        // At 4 ms the 2 ms gap holds.
        TPlanCase{"FourMsLate", 4, 100 * Ms, 102 * Ms + 500'000, 1, 106 * Ms + 500'000},
        TPlanCase{"FourMsALittleLate", 4, 100 * Ms, 101 * Ms + 900'000, 1, 104 * Ms},
        TPlanCase{"ThreeMsLate", 3, 100 * Ms, 102 * Ms + 900'000, 1, 103 * Ms},
        TPlanCase{"TenMs", 10, 0, 100 * Ms, 5, 110 * Ms},
        TPlanCase{"NineMs", 9, 0, 100 * Ms, 5, 109 * Ms}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(TickSchedule, MakesUpFiftyMillisecondsOfPlayAndAtLeastFive)
{
    EXPECT_EQ(MaxCatchUp(1), 50);
    EXPECT_EQ(MaxCatchUp(2), 25);
    EXPECT_EQ(MaxCatchUp(9), 5);
    EXPECT_EQ(MaxCatchUp(10), 5);
    EXPECT_EQ(MaxCatchUp(60), 5);
    EXPECT_EQ(MaxCatchUp(0), 50);
}

// A clock driven by the plan through 30 stalls of 35 to 95 ms and wakes up to 1.9 ms late, at
// the default speed: after each stall's catch-up no two ticks come within 2 ms and no gap
// exceeds an interval and the wake's lateness.
TEST(TickSchedule, ThirtyStallsLeaveNoPairedTicks)
{
    constexpr std::int64_t Step = 30 * Ms;
    const int Most = MaxCatchUp(30);
    std::int64_t Due = Step;
    std::vector<std::int64_t> Ticks;
    std::vector<bool> CatchUp;   // the tick ran in a wake that ran more than one
    std::uint32_t Noise = 12345;
    int Stalls = 0;
    for (int Wake = 0; Wake < 3000; ++Wake) {
        Noise = Noise * 1103515245u + 12345u;
        std::int64_t Late = static_cast<std::int64_t>(Noise >> 16) % (19 * Ms / 10);
        if (Wake % 100 == 50 && Stalls < 30) {
            Late += 35 * Ms + (Stalls * 2 * Ms);   // 35..93 ms
            ++Stalls;
        }
        const std::int64_t Now = Due + Late;
        const TTickPlan Plan = PlanTicks(Due, Now, Step, Most);
        ASSERT_GE(Plan.Ticks, 1);
        ASSERT_GT(Plan.NextDue, Now);
        for (int I = 0; I < Plan.Ticks; ++I) {
            Ticks.push_back(Now);
            CatchUp.push_back(Plan.Ticks > 1);
        }
        Due = Plan.NextDue;
    }
    ASSERT_EQ(Stalls, 30);
    int Paired = 0;
    for (std::size_t I = 1; I < Ticks.size(); ++I) {
        const std::int64_t Gap = Ticks[I] - Ticks[I - 1];
        if (!(CatchUp[I] && CatchUp[I - 1] && Gap == 0) && Gap < 2 * Ms)
            ++Paired;
        EXPECT_LE(Gap, Step + 19 * Ms / 10 + 93 * Ms) << "tick " << I;
    }
    EXPECT_EQ(Paired, 0);
    // Every stall of 35 ms or more makes up at least one late tick.
    int Batches = 0;
    for (std::size_t I = 1; I < Ticks.size(); ++I)
        Batches += CatchUp[I] && !CatchUp[I - 1] ? 1 : 0;
    EXPECT_EQ(Batches, 30);
}

} // namespace
