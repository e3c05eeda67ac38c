#pragma once

// How far the game is from its ending, as the evaluation weighs its terms: a colour's piece material on
// the phase scale, and the real type in which the fractional terms that depend on it are summed.

#include <cstdint>

// The fractional terms are summed in one named real type and truncated after each term. The i386 build
// uses the x87 extended format explicitly instead of leaving excess precision to the compiler.
#if defined(__i386__)
using EvalReal = long double;
#else
using EvalReal = double;
#endif

constexpr int PHASE_FULL = 40;  // phase material of a full set of pieces

// The colour's piece material on the phase scale (knight 3, bishop 4, rook 6, queen 14, plus a little
// for a queen with company), capped at PHASE_FULL.
int phaseMaterial(int color);
