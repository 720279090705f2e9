#pragma once
// Included by the files whose results make a match: a build that lets the compiler bend
// floating-point results would play other matches than every other build.

#include <cfloat>

#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "the game's core must not be built with -ffast-math or -ffinite-math-only"
#endif

// Excess precision (x87 arithmetic, FLT_EVAL_METHOD 1 or 2, or -1 for unknown) rounds the hue
// differently from every build that computes in float.
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "the game's core must be built to compute float in float (FLT_EVAL_METHOD 0)"
#endif
