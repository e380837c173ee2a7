/*
 * Scores pairs of trajectories by counting, on each side, the rows that have no sufficiently close
 * partner in the same frame. For each pair, compute matches frames in both directions, measures
 * every row against its partner by distance or box overlap, and counts misses against the
 * threshold. Trajectories are stored column by column with frame numbers first, and fillErrorBlock
 * repeats this for all combinations of two lists.
 */
#include "baselinePairEvaluation.h"

#include <cmath>
#include <vector>

namespace baseline {

// Merges two ascending frame lists in one pass. For frames 1, 2, 4 against 2, 3 it writes -1 and
// 0, then stops when the second list runs out, leaving the third entry untouched; the caller
// therefore has to fill the array with -1 beforehand.
void correspondingFrames(const double* first, int32_t m, const double* second, int32_t n, int32_t* correspondence) {
  int32_t i = 0;
  int32_t j = 0;
  while (i < m && j < n) {
    if (first[i] == second[j]) {
      correspondence[i] = j;
      i = i + 1;
      j = j + 1;
    } else if (second[j] > first[i]) {
      correspondence[i] = -1;
      i = i + 1;
    } else {
      j = j + 1;
    }
  }
}

void computeDistances(const double* first, const double* second, int32_t m, int32_t n, const int32_t* correspondence,
                      bool worldCoordinates, double* measures) {
  for (int32_t i = 0; i < m; ++i) {
    const int32_t k = correspondence[i];
    if (worldCoordinates) {
      if (k == -1) {
        // Stands in for a missing partner as a very large distance, so the row counts as a miss
        // for any threshold below it; the overlap branch uses 0.0 to the same end for positive
        // thresholds.
        measures[i] = 1e9;
      } else {
        const double d7 = first[i + 6 * m] - second[k + 6 * n];
        const double d8 = first[i + 7 * m] - second[k + 7 * n];
        measures[i] = std::sqrt(d7 * d7 + d8 * d8);
      }
    } else {
      if (k == -1) {
        measures[i] = 0.0;
      } else {
        const double ownLeft = first[i + 2 * m];
        const double ownTop = first[i + 3 * m];
        const double ownWidth = first[i + 4 * m];
        const double ownHeight = first[i + 5 * m];
        const double partnerLeft = second[k + 2 * n];
        const double partnerTop = second[k + 3 * n];
        const double partnerWidth = second[k + 4 * n];
        const double partnerHeight = second[k + 5 * n];
        const double ownRight = ownLeft + ownWidth;
        const double ownBottom = ownTop + ownHeight;
        const double partnerRight = partnerLeft + partnerWidth;
        const double partnerBottom = partnerTop + partnerHeight;

        double right = ownRight;
        if (partnerRight < ownRight) right = partnerRight;
        double left = ownLeft;
        if (partnerLeft > ownLeft) left = partnerLeft;
        double overlapWidth = right - left;
        // Boxes that are apart give a negative extent; without the clamp, two negative extents
        // would multiply to a positive overlap. The negated test also turns a NaN into zero.
        if (!(overlapWidth > 0.0)) overlapWidth = 0.0;

        double bottom = ownBottom;
        if (partnerBottom < ownBottom) bottom = partnerBottom;
        double top = ownTop;
        if (partnerTop > ownTop) top = partnerTop;
        double overlapHeight = bottom - top;
        if (!(overlapHeight > 0.0)) overlapHeight = 0.0;

        const double intersection = overlapHeight * overlapWidth;
        // Two 10 by 10 boxes shifted by 5 along one axis overlap in 50, so the union is 200 - 50 =
        // 150 and the measure is one third.
        const double unionArea = (ownWidth * ownHeight + partnerWidth * partnerHeight) - intersection;
        measures[i] = intersection / unionArea;
      }
    }
  }
}

void compute(const double* a, const double* b, const int32_t* dimsA, const int32_t* dimsB, double threshold,
             bool worldCoordinates, double& pairCost, double& missesB, double& missesA) {
  const int32_t rowsA = dimsA[0];
  const int32_t rowsB = dimsB[0];
  const int32_t firstA = static_cast<int32_t>(a[0]);
  const int32_t lastA = static_cast<int32_t>(a[rowsA - 1]);
  const int32_t firstB = static_cast<int32_t>(b[0]);
  const int32_t lastB = static_cast<int32_t>(b[rowsB - 1]);
  // Tests whether the closed frame ranges share a point: 1 to 5 meets 5 to 9, but 1 to 4 does not.
  // Both trajectories need at least one row, as their first and last frames are read.
  const bool meet = (firstB <= firstA && firstA <= lastB) || (firstB <= lastA && lastA <= lastB) ||
                    (firstA <= firstB && firstB <= lastA) || (firstA <= lastB && lastB <= lastA);
  if (!meet) {
    // Without a common range every row on both sides is a miss, whatever the threshold.
    missesB = rowsB;
    missesA = rowsA;
    pairCost = static_cast<double>(rowsA) + static_cast<double>(rowsB);
    return;
  }

  std::vector<int32_t> correspondenceA(static_cast<std::size_t>(rowsA));
  std::vector<int32_t> correspondenceB(static_cast<std::size_t>(rowsB));
  std::vector<double> measuresA(static_cast<std::size_t>(rowsA));
  std::vector<double> measuresB(static_cast<std::size_t>(rowsB));
  for (int32_t i = 0; i < rowsA; ++i) correspondenceA[i] = -1;
  for (int32_t j = 0; j < rowsB; ++j) correspondenceB[j] = -1;

  correspondingFrames(a, rowsA, b, rowsB, correspondenceA.data());
  correspondingFrames(b, rowsB, a, rowsA, correspondenceB.data());
  computeDistances(a, b, rowsA, rowsB, correspondenceA.data(), worldCoordinates, measuresA.data());
  computeDistances(b, a, rowsB, rowsA, correspondenceB.data(), worldCoordinates, measuresB.data());

  missesB = 0.0;
  missesA = 0.0;
  for (int32_t i = 0; i < rowsA; ++i) {
    // A large distance is a miss but so is a small overlap, hence the reversed comparison; a
    // measure equal to the threshold is not a miss in either mode.
    if (worldCoordinates ? measuresA[i] > threshold : measuresA[i] < threshold) missesA = missesA + 1.0;
  }
  for (int32_t j = 0; j < rowsB; ++j) {
    if (worldCoordinates ? measuresB[j] > threshold : measuresB[j] < threshold) missesB = missesB + 1.0;
  }
  pairCost = missesB + missesA;
}

void fillErrorBlock(const double* const* trajectoriesA, const int32_t* rowsA, int32_t countA,
                    const double* const* trajectoriesB, const int32_t* rowsB, int32_t countB, double threshold,
                    bool worldCoordinates, double* pairCostBlock, double* missesBBlock, double* missesABlock) {
  for (int32_t a = 0; a < countA; ++a) {
    for (int32_t b = 0; b < countB; ++b) {
      // The blocks are column-major with countA rows: for countA = 3, a = 1 and b = 2 the entry is
      // 7.
      const int32_t p = a + b * countA;
      compute(trajectoriesA[a], trajectoriesB[b], &rowsA[a], &rowsB[b], threshold, worldCoordinates,
              pairCostBlock[p], missesBBlock[p], missesABlock[p]);
    }
  }
}

}  // namespace baseline
