#pragma once

#include <cstdint>

// Measures every row of the first trajectory against its partner row in the
// second, the row that entry i of the first trajectory's correspondence array
// names (-1: no partner), and writes one measure per row into measures.
//
// Both trajectories are column-major with m and n rows; n serves only to find
// the second trajectory's columns.  Columns, numbered from 1:
//   world mode (worldCoordinates true): 7 and 8, a position in world
//     coordinates.  The measure is the Euclidean distance, sqrt(d7*d7 + d8*d8),
//     each operation rounded on its own, with no scaling against overflow
//     (+inf on overflow, NaN for a NaN coordinate); 1e9 for a row without a
//     partner.
//   box mode: 3 to 6, left, top, width and height of a bounding box.  The
//     measure is intersection area over union area (NaN when the union is 0);
//     0.0 for a row without a partner.  Edges win ties and NaN comparisons in
//     favour of the first trajectory's box.
//
// Column positions ((column - 1) * rows) are 32-bit: 7 * rows in world mode
// and 5 * rows in box mode must stay below 2^31 for both trajectories.  Every
// one of the m entries of measures is written, none is read; nothing is
// written when m is 0 or negative.
void computeDistances(const double* first, const double* second, int32_t m, int32_t n, const int32_t* correspondence,
                      bool worldCoordinates, double* measures);
