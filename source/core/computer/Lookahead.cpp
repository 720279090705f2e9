/*
 * Plays a copied match forward under the caller's policy and scores where it stops.
 */
#include "core/computer/Lookahead.h"

std::int32_t RunCopy(const TMatch& Start, std::uint64_t Seed, int Ticks, const TCopyPolicy& Policy,
                     const TCopyScore& Score)
{
    // One copy a thread: an assignment reuses its memory.
    thread_local TMatch Copy;
    Copy = Start;
    Copy.Random.UseSource(nullptr);
    Copy.Random.SetSeed(Seed);
    TMatchResult Result = TMatchResult::Running;
    for (int Tick = 0; Tick < Ticks && Result == TMatchResult::Running; ++Tick)
        Result = Copy.Tick(Policy(Copy));
    // With Ticks at 0 the loop is skipped and Score gets Running.
    return Score(Copy, Result);
}
