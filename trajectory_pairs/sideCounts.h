#pragma once

// What the evaluations without working arrays (computeFused, and the frame
// loop over frame tables) find for each side of a pair, and how the three
// results follow from it.  Internal to the core.

#include <cstdint>

// How many rows of one side have a partner, and how many of those fail the
// threshold.
struct SideCounts {
  int64_t paired = 0;
  int64_t failing = 0;
};

// A side's misses: its paired rows that fail, plus every other row, each of
// which carries the measure of a row without partner (1e9 in world mode, 0.0
// in box mode).  Whole numbers far below 2^53, so the double is exact and
// equal to a count formed by adding 1.0 row by row.
inline double missesOf(const SideCounts& side, int32_t rows, double threshold, bool worldCoordinates) {
  const bool unpairedFails = worldCoordinates ? 1e9 > threshold : 0.0 < threshold;
  const int64_t unpaired = rows - side.paired;
  return static_cast<double>(side.failing + (unpairedFails ? unpaired : 0));
}

// The three results from what the walks found.
inline void writeResults(const SideCounts& sideA, int32_t rowsA, const SideCounts& sideB, int32_t rowsB,
                         double threshold, bool worldCoordinates, double& pairCost, double& missesB, double& missesA) {
  const double countA = missesOf(sideA, rowsA, threshold, worldCoordinates);
  const double countB = missesOf(sideB, rowsB, threshold, worldCoordinates);
  missesB = countB;
  missesA = countA;
  pairCost = countB + countA;
}

// Every frame of both trajectories is a miss.  The sum is formed in double,
// where it is exact for any two 32-bit counts.
inline void missEverything(int32_t rowsA, int32_t rowsB, double& pairCost, double& missesB, double& missesA) {
  missesB = static_cast<double>(rowsB);
  missesA = static_cast<double>(rowsA);
  pairCost = static_cast<double>(rowsA) + static_cast<double>(rowsB);
}
