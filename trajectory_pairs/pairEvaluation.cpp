#include "pairEvaluation.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "computeDistances.h"
#include "correspondingFrames.h"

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

}  // namespace

void compute(const double* a, const double* b, const int32_t* dimsA, const int32_t* dimsB, double threshold,
             bool worldCoordinates, double& pairCost, double& missesB, double& missesA) {
  const int32_t rowsA = dimsA[0];
  const int32_t rowsB = dimsB[0];

  if (rowsA <= 0 || rowsB <= 0 || !spansMeet(a, rowsA, b, rowsB)) {
    // Every frame of both trajectories is a miss.  The sum is formed in
    // double, where it is exact for any two 32-bit counts.
    missesB = static_cast<double>(rowsB);
    missesA = static_cast<double>(rowsA);
    pairCost = static_cast<double>(rowsA) + static_cast<double>(rowsB);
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
