#pragma once

#include <cstdint>

// Pairs the rows of the first trajectory with the rows of the second that
// carry the same frame number (column 1 of each column-major trajectory).
//
// One forward walk over both frame-number columns, side by side.  Frame
// numbers are compared exactly as doubles: 1.5 pairs only with 1.5, -0.0 pairs
// with +0.0, and a NaN pairs with nothing.  Both trajectories are expected in
// non-decreasing frame order; the walk never goes back, so pairs behind a row
// out of order are missed.  A frame number that occurs several times pairs in
// order (its k-th row in the first with its k-th row in the second).
//
// correspondence holds m entries and must be filled with -1 by the caller: the
// walk writes entry i (the matching row of the second trajectory, or -1) only
// for the rows it reaches, and it stops as soon as either trajectory is used
// up.  It never reads the array.  Nothing is written when m or n is 0 or
// negative.
void correspondingFrames(const double* first, int32_t m, const double* second, int32_t n, int32_t* correspondence);
