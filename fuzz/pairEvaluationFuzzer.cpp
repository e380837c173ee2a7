// Frame correspondence, per-frame measures and pair evaluation on two
// trajectories of any size holding any doubles: no crash, no sanitizer
// report, and the properties each step promises.  The block filler and the
// frame loop over frame tables must give compute's results with every copy
// of the loop that this processor runs; each input is also tried with its
// frame numbers made whole and strictly increasing, so that both
// trajectories get frame tables.
#include <cmath>
#include <cstdint>
#include <vector>

#include "computeDistances.h"
#include "correspondingFrames.h"
#include "errorBlock.h"
#include "frameLoopInstructionSet.h"
#include "frameTableEvaluation.h"
#include "frameTables.h"
#include "fuzzValues.h"
#include "pairEvaluation.h"

namespace {

using fuzzvalues::isWhole;
using fuzzvalues::require;
using fuzzvalues::sameDouble;

constexpr int32_t columns = 8;

std::vector<FrameLoopInstructionSet> runningCopies() {
  std::vector<FrameLoopInstructionSet> copies;
  for (const auto isa : {FrameLoopInstructionSet::avx512, FrameLoopInstructionSet::avx2, FrameLoopInstructionSet::plain})
    if (frameLoopInstructionSetRuns(isa)) copies.push_back(isa);
  return copies;
}

struct Trajectory {
  std::vector<double> data;
  int32_t rows;
  const double* frames() const { return data.data(); }
  const double* column(int c) const { return data.data() + static_cast<size_t>(c - 1) * static_cast<size_t>(rows); }
};

bool hasNan(const Trajectory& t) {
  for (int32_t r = 0; r < t.rows; ++r)
    if (std::isnan(t.frames()[r])) return true;
  return false;
}

// Entries are -1 or rows of the other trajectory with the same frame number,
// and those that are not -1 strictly increase.
std::vector<int32_t> checkedCorrespondence(const Trajectory& own, const Trajectory& other) {
  // Heap storage of exactly the row count, so a write past it is caught.
  std::vector<int32_t> correspondence(static_cast<size_t>(own.rows), -1);
  correspondingFrames(own.frames(), own.rows, other.frames(), other.rows, correspondence.data());
  int32_t previous = -1;
  for (int32_t i = 0; i < own.rows; ++i) {
    const int32_t k = correspondence[static_cast<size_t>(i)];
    if (k == -1) continue;
    require(k >= 0 && k < other.rows, "correspondence entry outside the other trajectory");
    require(own.frames()[i] == other.frames()[k], "paired rows with different frame numbers");
    require(k > previous, "correspondence entries not strictly increasing");
    previous = k;
  }
  return correspondence;
}

// Boxes whose edges, areas and overlap are all exact: whole numbers of modest
// size, widths and heights not negative.
bool exactBox(const Trajectory& t, int32_t r) {
  for (int c = 3; c <= 6; ++c) {
    const double v = t.column(c)[r];
    if (!isWhole(v) || std::fabs(v) > 1048576.0) return false;
    if (c >= 5 && v < 0.0) return false;
  }
  return true;
}

bool finiteBox(const Trajectory& t, int32_t r) {
  for (int c = 3; c <= 6; ++c)
    if (!std::isfinite(t.column(c)[r])) return false;
  return true;
}

std::vector<double> checkedMeasures(const Trajectory& own, const Trajectory& other,
                                    const std::vector<int32_t>& correspondence, bool world) {
  std::vector<double> measures(static_cast<size_t>(own.rows));
  computeDistances(own.data.data(), other.data.data(), own.rows, other.rows, correspondence.data(), world,
                   measures.data());
  for (int32_t i = 0; i < own.rows; ++i) {
    const double m = measures[static_cast<size_t>(i)];
    const int32_t k = correspondence[static_cast<size_t>(i)];
    if (k == -1) {
      require(m == (world ? 1e9 : 0.0), "wrong measure for a row without partner");
    } else if (world) {
      require(std::isnan(m) || m >= 0.0, "negative distance");
    } else if (exactBox(own, i) && exactBox(other, k)) {
      require(std::isnan(m) || (m >= 0.0 && m <= 1.0), "overlap ratio of exact boxes outside [0, 1]");
    }
  }
  return measures;
}

double missesOf(const std::vector<double>& measures, double threshold, bool world) {
  double misses = 0.0;
  for (double m : measures)
    if (world ? m > threshold : m < threshold) misses += 1.0;
  return misses;
}

void checkPair(const Trajectory& a, const Trajectory& b, double threshold, bool world) {
  const std::vector<int32_t> correspondenceA = checkedCorrespondence(a, b);
  const std::vector<int32_t> correspondenceB = checkedCorrespondence(b, a);

  // Without NaN frame numbers the two directions pair the same rows.
  if (!hasNan(a) && !hasNan(b)) {
    for (int32_t i = 0; i < a.rows; ++i) {
      const int32_t k = correspondenceA[static_cast<size_t>(i)];
      if (k != -1) require(correspondenceB[static_cast<size_t>(k)] == i, "directions disagree");
    }
    for (int32_t k = 0; k < b.rows; ++k) {
      const int32_t i = correspondenceB[static_cast<size_t>(k)];
      if (i != -1) require(correspondenceA[static_cast<size_t>(i)] == k, "directions disagree");
    }
  }

  const std::vector<double> measuresA = checkedMeasures(a, b, correspondenceA, world);
  const std::vector<double> measuresB = checkedMeasures(b, a, correspondenceB, world);
  // A pair of rows named from both sides gets the same measure from both: the
  // distance always, the overlap ratio while the boxes are finite.
  for (int32_t i = 0; i < a.rows; ++i) {
    const int32_t k = correspondenceA[static_cast<size_t>(i)];
    if (k == -1 || correspondenceB[static_cast<size_t>(k)] != i) continue;
    if (world || (finiteBox(a, i) && finiteBox(b, k)))
      require(sameDouble(measuresA[static_cast<size_t>(i)], measuresB[static_cast<size_t>(k)]),
              "measure depends on the side");
  }

  const int32_t dimsA[2] = {a.rows, columns};
  const int32_t dimsB[2] = {b.rows, columns};
  double pairCost = -1, missesB = -1, missesA = -1;
  compute(a.data.data(), b.data.data(), dimsA, dimsB, threshold, world, pairCost, missesB, missesA);
  require(isWhole(missesA) && isWhole(missesB), "counts not whole");
  require(missesA >= 0 && missesA <= a.rows && missesB >= 0 && missesB <= b.rows, "counts beyond the row counts");
  require(pairCost == missesA + missesB, "pairCost is not the sum of the counts");
  // Either the spans did not meet (every row a miss), or the counts are those
  // of the measures.
  const bool allMissed = missesA == a.rows && missesB == b.rows;
  require(allMissed || (missesA == missesOf(measuresA, threshold, world) &&
                        missesB == missesOf(measuresB, threshold, world)),
          "counts differ from the measures");

  // The block filler gives each pair what compute gives it, with every copy
  // of its frame loop that runs here.
  const double* listA[2] = {a.data.data(), b.data.data()};
  const int32_t rowsA[2] = {a.rows, b.rows};
  const double* listB[1] = {b.data.data()};
  const int32_t rowsB[1] = {b.rows};
  double pairCostBB = -1, missesBB2 = -1, missesBB1 = -1;
  compute(b.data.data(), b.data.data(), dimsB, dimsB, threshold, world, pairCostBB, missesBB2, missesBB1);
  for (const FrameLoopInstructionSet isa : runningCopies()) {
    std::vector<double> blocks(6, -1.0);
    fillErrorBlockUsing(isa, listA, rowsA, 2, listB, rowsB, 1, threshold, world, blocks.data(), blocks.data() + 2,
                        blocks.data() + 4);
    require(sameDouble(blocks[0], pairCost) && sameDouble(blocks[2], missesB) && sameDouble(blocks[4], missesA),
            "block element differs from compute");
    require(sameDouble(blocks[1], pairCostBB) && sameDouble(blocks[3], missesBB2) &&
                sameDouble(blocks[5], missesBB1),
            "block element differs from compute");
  }

  // Straight from the frame tables, when both trajectories get one: every
  // copy of the frame loop gives compute's results, and reads only the
  // tables (heap storage of exactly their size).
  const int64_t lengthA = frameTableLength(a.frames(), a.rows);
  const int64_t lengthB = frameTableLength(b.frames(), b.rows);
  if (lengthA <= 0 || lengthB <= 0) return;
  const int64_t strideA = frameTableStride(lengthA);
  const int64_t strideB = frameTableStride(lengthB);
  const auto planes = static_cast<size_t>(frameTablePlanes(world));
  std::vector<double> valuesA(planes * static_cast<size_t>(strideA));
  std::vector<double> valuesB(planes * static_cast<size_t>(strideB));
  std::vector<uint8_t> presentA(static_cast<size_t>(strideA));
  std::vector<uint8_t> presentB(static_cast<size_t>(strideB));
  FrameTable tableA{};
  FrameTable tableB{};
  fillFrameTable(a.frames(), a.rows, world, valuesA.data(), presentA.data(), tableA);
  fillFrameTable(b.frames(), b.rows, world, valuesB.data(), presentB.data(), tableB);
  const MissRule rule = missRule(threshold, world);
  for (const FrameLoopInstructionSet isa : runningCopies()) {
    double tablePairCost = -1, tableMissesB = -1, tableMissesA = -1;
    computeWithFrameTables(isa, a.rows, tableA, b.rows, tableB, rule, tablePairCost, tableMissesB, tableMissesA);
    require(sameDouble(tablePairCost, pairCost) && sameDouble(tableMissesB, missesB) &&
                sameDouble(tableMissesA, missesA),
            "frame loop differs from compute");
  }
}

// The same trajectory with whole, strictly increasing frame numbers (steps of
// 1 to 3 from a whole first frame), so that it gets a frame table.
Trajectory withTableFrames(const Trajectory& t) {
  Trajectory out = t;
  if (t.rows == 0) return out;
  const double first = t.frames()[0];
  double frame = std::isfinite(first) ? std::trunc(std::fmod(first, 1000.0)) : 0.0;
  for (int32_t r = 0; r < t.rows; ++r) {
    if (r > 0) {
      const double v = t.frames()[r];
      frame += 1.0 + (std::isfinite(v) ? std::fabs(std::fmod(std::trunc(v), 3.0)) : 0.0);
    }
    out.data[static_cast<size_t>(r)] = frame;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  const int32_t rowsA = data.ConsumeIntegralInRange<int32_t>(0, 48);
  const int32_t rowsB = data.ConsumeIntegralInRange<int32_t>(0, 48);
  const double threshold = fuzzvalues::anyDouble(data);
  const Trajectory a{fuzzvalues::anyTrajectory(data, rowsA, columns), rowsA};
  const Trajectory b{fuzzvalues::anyTrajectory(data, rowsB, columns), rowsB};
  checkPair(a, b, threshold, true);
  checkPair(a, b, threshold, false);
  // The same values over frames that give both trajectories frame tables.
  const Trajectory tableA = withTableFrames(a);
  const Trajectory tableB = withTableFrames(b);
  checkPair(tableA, tableB, threshold, true);
  checkPair(tableA, tableB, threshold, false);
  return 0;
}
