#pragma once
// Included by the files whose results make a match: a build that lets the compiler bend
// floating-point results would play other matches than every other build.

#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "the game's core must not be built with -ffast-math or -ffinite-math-only"
#endif
