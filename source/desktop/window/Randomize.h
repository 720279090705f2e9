#pragma once
// The one place the game's random numbers meet the clock: the game seeds its generator from it
// once at start-up.

class TRandom;

// Seeds a match's generator (core/platform/Random.h) from the clock.
void Randomize(TRandom& Random);
