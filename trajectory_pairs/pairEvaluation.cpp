#include "pairEvaluation.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "computeDistances.h"
#include "correspondingFrames.h"
#include "sideCounts.h"

namespace {

// Whether the frame spans of the two trajectories meet.  Endpoints are
// truncated toward zero in double, which matches an integer truncation for
// every value that has one and stays defined for those that do not.
bool spansMeet(const double* a, int32_t rowsA, const double* b, int32_t rowsB) {
  const double firstA = std::trunc(a[0]);
  const double lastA = std::trunc(a[rowsA - 1]);
  const double firstB = std::trunc(b[0]);
  const double lastB = std::trunc(b[rowsB - 1]);
  return (firstB <= firstA && firstA <= lastB) ||  // A's first frame lies in B's span
         (firstB <= lastA && lastA <= lastB) ||    // A's last frame lies in B's span
         (firstA <= firstB && firstB <= lastA) ||  // B's first frame lies in A's span
         (firstA <= lastB && lastB <= lastA);      // B's last frame lies in A's span
}

// Rows whose measure fails the threshold: above it for distances, below it
// for overlap ratios.  NaN on either side never fails.
double countMisses(const std::vector<double>& measures, double threshold, bool worldCoordinates) {
  double misses = 0.0;
  for (const double measure : measures) {
    if (worldCoordinates ? measure > threshold : measure < threshold) misses += 1.0;
  }
  return misses;
}

// The columns that the measures read, located once per trajectory: column c
// (from 1) of a trajectory with rows rows begins at position (c - 1) * rows.
// The measured columns are adjacent, so a row's values lie at measured + r,
// + rows, + 2 * rows, ...: columns 7 and 8 in world mode, 3 to 6 in box
// mode.
struct Columns {
  const double* frame;
  const double* measured;
  std::ptrdiff_t rows;
};

Columns columnsOf(const double* trajectory, int32_t rows, bool worldCoordinates) {
  return {trajectory, trajectory + (worldCoordinates ? 6 : 2) * rows, rows};
}

// Distance between row i of the first trajectory and row k of the second,
// as computeDistances forms it.
inline double worldDistance(const Columns& first, int32_t i, const Columns& second, int32_t k) {
  const double* p = first.measured + i;
  const double* q = second.measured + k;
  const double d7 = p[0] - q[0];
  const double d8 = p[first.rows] - q[second.rows];
  return std::sqrt(d7 * d7 + d8 * d8);
}

// One box of a trajectory row: its edges, formed as computeDistances forms
// them, and its area.
struct Box {
  double left, top, right, bottom, area;
};

inline Box boxOf(const Columns& trajectory, int32_t r) {
  const double* p = trajectory.measured + r;
  const std::ptrdiff_t rows = trajectory.rows;
  const double left = p[0];
  const double top = p[rows];
  const double width = p[2 * rows];
  const double height = p[3 * rows];
  return {left, top, left + width, top + height, width * height};
}

// Clipped overlap of the own box with the partner box, as computeDistances
// forms it: the own box's edge wins ties and comparisons with a NaN.  Only
// this part of the ratio can depend on which box is the own one.
inline double intersectionOf(const Box& own, const Box& partner) {
  const double right = partner.right < own.right ? partner.right : own.right;
  const double left = partner.left > own.left ? partner.left : own.left;
  const double width = right - left;
  const double overlapWidth = width > 0.0 ? width : 0.0;
  const double bottom = partner.bottom < own.bottom ? partner.bottom : own.bottom;
  const double top = partner.top > own.top ? partner.top : own.top;
  const double height = bottom - top;
  const double overlapHeight = height > 0.0 ? height : 0.0;
  return overlapHeight * overlapWidth;
}

// The areas are added own box first, but the sum is the same either way.
inline double overlapRatio(const Box& own, const Box& partner, double intersection) {
  return intersection / ((own.area + partner.area) - intersection);
}

inline bool fails(double measure, double threshold, bool worldCoordinates) {
  return worldCoordinates ? measure > threshold : measure < threshold;
}

// The walk of correspondingFrames for the rows of the first trajectory, each
// row measured against its partner and counted as soon as the walk pairs it.
// Rows that the walk marks as having no partner, or never reaches, are left
// to missesOf.
SideCounts walkOneSide(const double* firstData, int32_t m, const double* secondData, int32_t n, double threshold,
                       bool worldCoordinates) {
  const Columns first = columnsOf(firstData, m, worldCoordinates);
  const Columns second = columnsOf(secondData, n, worldCoordinates);
  SideCounts side;
  int32_t i = 0;
  int32_t j = 0;
  while (i < m && j < n) {
    const double frame = first.frame[i];
    const double otherFrame = second.frame[j];
    if (frame == otherFrame) {
      double measure;
      if (worldCoordinates) {
        measure = worldDistance(first, i, second, j);
      } else {
        const Box own = boxOf(first, i);
        const Box partner = boxOf(second, j);
        measure = overlapRatio(own, partner, intersectionOf(own, partner));
      }
      ++side.paired;
      side.failing += fails(measure, threshold, worldCoordinates) ? 1 : 0;
      ++i;
      ++j;
    } else if (otherFrame > frame) {
      ++i;
    } else {
      ++j;
    }
  }
  return side;
}

// Row i of A against row j of B, measured from both sides: adds 1 to failingA
// when A's measure fails the threshold and 1 to failingB when B's does.  The
// world distance of a pair is the same from either side (a - b is exactly
// -(b - a)); the overlap ratio can depend on which box is the own one when an
// edge is NaN, so its intersection is formed from each side.
template <bool worldCoordinates>
inline void measureBothSides(const Columns& a, int32_t i, const Columns& b, int32_t j, double threshold,
                             int64_t& failingA, int64_t& failingB) {
  if (worldCoordinates) {
    const int64_t failing = worldDistance(a, i, b, j) > threshold ? 1 : 0;
    failingA += failing;
    failingB += failing;
  } else {
    const Box boxA = boxOf(a, i);
    const Box boxB = boxOf(b, j);
    const double intersectionA = intersectionOf(boxA, boxB);
    const double intersectionB = intersectionOf(boxB, boxA);
    // The intersections are +0.0 or more, or NaN: equal ones are the same
    // bits and give the same ratio.
    if (intersectionA == 0.0 && intersectionB == 0.0) {
      // Boxes apart, the usual case: the ratio is 0 divided by the sum of
      // the areas, a zero of either sign when that sum is neither 0 nor NaN,
      // and NaN otherwise, so no division is needed to compare it.
      const double areas = boxA.area + boxB.area;
      const int64_t failing = (areas > 0.0 || areas < 0.0) && 0.0 < threshold ? 1 : 0;
      failingA += failing;
      failingB += failing;
      return;
    }
    const double ratioA = overlapRatio(boxA, boxB, intersectionA);
    const double ratioB = intersectionA == intersectionB ? ratioA : overlapRatio(boxB, boxA, intersectionB);
    failingA += ratioA < threshold ? 1 : 0;
    failingB += ratioB < threshold ? 1 : 0;
  }
}

// Both sides in one walk.  Without a NaN frame number the walks from either
// side step through the same sequence of row pairs (the one advances its own
// row exactly when the other advances its partner's), so one walk finds the
// pairs of both.  Returns false, with the counts unusable, at the first NaN
// frame number the walk meets: the two directions may then pair differently.
template <bool worldCoordinates>
bool walkBothSides(const double* dataA, int32_t m, const double* dataB, int32_t n, double threshold,
                   SideCounts& sideA, SideCounts& sideB) {
  const Columns a = columnsOf(dataA, m, worldCoordinates);
  const Columns b = columnsOf(dataB, n, worldCoordinates);
  int32_t i = 0;
  int32_t j = 0;
  int64_t paired = 0;
  int64_t failingA = 0;
  int64_t failingB = 0;
  while (i < m && j < n) {
    const double frameA = a.frame[i];
    const double frameB = b.frame[j];
    if (frameA == frameB) {
      ++paired;
      measureBothSides<worldCoordinates>(a, i, b, j, threshold, failingA, failingB);
      ++i;
      ++j;
    } else if (frameB > frameA) {
      ++i;
    } else if (frameB < frameA) {
      ++j;
    } else {
      return false;
    }
  }
  sideA = {paired, failingA};
  sideB = {paired, failingB};
  return true;
}

}  // namespace

void computeFused(const double* a, int32_t rowsA, const double* b, int32_t rowsB, double threshold,
                  bool worldCoordinates, double& pairCost, double& missesB, double& missesA) {
  if (rowsA <= 0 || rowsB <= 0 || !spansMeet(a, rowsA, b, rowsB)) {
    missEverything(rowsA, rowsB, pairCost, missesB, missesA);
    return;
  }

  SideCounts sideA;
  SideCounts sideB;
  const bool together = worldCoordinates ? walkBothSides<true>(a, rowsA, b, rowsB, threshold, sideA, sideB)
                                         : walkBothSides<false>(a, rowsA, b, rowsB, threshold, sideA, sideB);
  if (!together) {
    sideA = walkOneSide(a, rowsA, b, rowsB, threshold, worldCoordinates);
    sideB = walkOneSide(b, rowsB, a, rowsA, threshold, worldCoordinates);
  }
  writeResults(sideA, rowsA, sideB, rowsB, threshold, worldCoordinates, pairCost, missesB, missesA);
}

void compute(const double* a, const double* b, const int32_t* dimsA, const int32_t* dimsB, double threshold,
             bool worldCoordinates, double& pairCost, double& missesB, double& missesA) {
  const int32_t rowsA = dimsA[0];
  const int32_t rowsB = dimsB[0];

  if (rowsA <= 0 || rowsB <= 0 || !spansMeet(a, rowsA, b, rowsB)) {
    missEverything(rowsA, rowsB, pairCost, missesB, missesA);
    return;
  }

  const auto lengthA = static_cast<std::size_t>(rowsA);
  const auto lengthB = static_cast<std::size_t>(rowsB);
  // The walk leaves the rows it does not reach unwritten, so -1 must be there
  // beforehand.
  std::vector<int32_t> correspondenceA(lengthA, -1);
  std::vector<int32_t> correspondenceB(lengthB, -1);
  std::vector<double> measuresA(lengthA);
  std::vector<double> measuresB(lengthB);

  correspondingFrames(a, rowsA, b, rowsB, correspondenceA.data());
  correspondingFrames(b, rowsB, a, rowsA, correspondenceB.data());
  computeDistances(a, b, rowsA, rowsB, correspondenceA.data(), worldCoordinates, measuresA.data());
  computeDistances(b, a, rowsB, rowsA, correspondenceB.data(), worldCoordinates, measuresB.data());

  const double countA = countMisses(measuresA, threshold, worldCoordinates);
  const double countB = countMisses(measuresB, threshold, worldCoordinates);
  missesB = countB;
  missesA = countA;
  pairCost = countB + countA;
}
