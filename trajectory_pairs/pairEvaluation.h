#pragma once

#include <cstdint>

// Evaluates one pair of trajectories A and B (column-major trajectory
// matrices; entry 0 of dimsA / dimsB is the row count, nothing else of them is
// read).
//
// Span check first: with firstA, lastA, firstB, lastB the frame numbers of the
// first and last rows truncated toward zero, the spans meet when any of
//   firstB <= firstA <= lastB,   firstB <= lastA <= lastB,
//   firstA <= firstB <= lastA,   firstA <= lastB <= lastA
// holds.  All four are tried, so a trajectory whose first frame number exceeds
// its last is handled as given.  When the spans do not meet, or when either
// trajectory has no rows (row count 0 or less, so no first or last frame), the
// result is missesA = rowsA, missesB = rowsB, pairCost = rowsA + rowsB, set
// without reading any other frame and without consulting threshold or mode.
//
// The truncation is done in double (std::trunc) and the truncated doubles are
// compared.  For first and last frame numbers that are finite and within the
// signed 32-bit range this is exactly a comparison of the truncated integers.
// Other values have no integer form and are compared as the doubles they are:
// +inf, -inf and magnitudes such as 1e300 order naturally against the other
// endpoints, and a NaN endpoint makes every rule that mentions it false (so
// spans with a NaN at both ends of one trajectory never meet).
//
// Otherwise the rows are paired by frame number in both directions, each row
// is measured against its partner (world mode: distance, 1e9 without partner;
// box mode: overlap ratio, 0.0 without partner), and a row counts as a miss
// when its measure is greater than threshold (world mode) or less than
// threshold (box mode).  Comparisons are strict; a NaN measure or a NaN
// threshold never counts.  pairCost = missesB + missesA.
//
// The three outputs always receive whole numbers and are written only once
// the working arrays have been obtained (or at once when the spans do not
// meet), so an out-of-memory exception leaves them untouched.
void compute(const double* a, const double* b, const int32_t* dimsA, const int32_t* dimsB, double threshold,
             bool worldCoordinates, double& pairCost, double& missesB, double& missesA);

// The same evaluation with the same three results, bit for bit, for
// trajectories of rowsA and rowsB rows, but with no working storage: the walk
// over the frame numbers measures each pair of rows as it finds it and counts
// the misses on the spot.  Without a NaN frame number one walk serves both
// sides (the walks from either side pair the same rows); at the first NaN
// frame number it meets, each side gets a walk of its own, as compute does.
// Cannot fail.
void computeFused(const double* a, int32_t rowsA, const double* b, int32_t rowsB, double threshold,
                  bool worldCoordinates, double& pairCost, double& missesB, double& missesA);
