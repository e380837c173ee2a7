// The block filler as the previous release shipped it, kept word for word
// (apart from this namespace) so that the benchmarks can time today's code
// against it in the same run and check that both give the same blocks, bit
// for bit: frame tables of row indices, then each frame of the common span
// looked up in both tables and measured one at a time.
#include "previousRelease.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace previous {

namespace {

struct FrameTable {
  const int32_t* rowOfFrame;
  int32_t firstFrame;
  int32_t lastFrame;
};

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

// What one walk over the frame numbers has found for the rows of one side:
// how many rows have a partner, and how many of those fail the threshold.
struct SideCounts {
  int64_t paired = 0;
  int64_t failing = 0;
};

// A side's misses: its paired rows that fail, plus every other row, each of
// which carries the measure of a row without partner (1e9 in world mode, 0.0
// in box mode).  Whole numbers far below 2^53, so the double is exact and
// equal to a count formed by adding 1.0 row by row.
double missesOf(const SideCounts& side, int32_t rows, double threshold, bool worldCoordinates) {
  const bool unpairedFails = worldCoordinates ? 1e9 > threshold : 0.0 < threshold;
  const int64_t unpaired = rows - side.paired;
  return static_cast<double>(side.failing + (unpairedFails ? unpaired : 0));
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
// when A's measure fails the threshold and 1 to failingB when B's does, each
// times counted (0 or 1), so that a caller can measure a pair of rows that it
// then does not count.  The world distance of a pair is the same from either
// side (a - b is exactly -(b - a)); the overlap ratio can depend on which box
// is the own one when an edge is NaN, so its intersection is formed from each
// side.
template <bool worldCoordinates>
inline void measureBothSides(const Columns& a, int32_t i, const Columns& b, int32_t j, double threshold,
                             int64_t counted, int64_t& failingA, int64_t& failingB) {
  if (worldCoordinates) {
    const int64_t failing = worldDistance(a, i, b, j) > threshold ? counted : 0;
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
      const int64_t failing = (areas > 0.0 || areas < 0.0) && 0.0 < threshold ? counted : 0;
      failingA += failing;
      failingB += failing;
      return;
    }
    const double ratioA = overlapRatio(boxA, boxB, intersectionA);
    const double ratioB = intersectionA == intersectionB ? ratioA : overlapRatio(boxB, boxA, intersectionB);
    failingA += ratioA < threshold ? counted : 0;
    failingB += ratioB < threshold ? counted : 0;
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
      measureBothSides<worldCoordinates>(a, i, b, j, threshold, 1, failingA, failingB);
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

// Both sides through the frame tables: for whole, strictly increasing frame
// numbers the walk pairs exactly the rows with equal frame numbers, so every
// frame of the common span is looked up in both tables.  Every frame is
// measured, with row 0 standing in where a side lacks it, and counted only
// where both have it, so the loop takes no branch that depends on the data.
template <bool worldCoordinates>
void lookUpBothSides(const double* dataA, int32_t m, const FrameTable& tableA, const double* dataB, int32_t n,
                     const FrameTable& tableB, int32_t firstFrame, int32_t lastFrame, double threshold,
                     SideCounts& sideA, SideCounts& sideB) {
  const Columns a = columnsOf(dataA, m, worldCoordinates);
  const Columns b = columnsOf(dataB, n, worldCoordinates);
  const int32_t* rowOfA = tableA.rowOfFrame + (static_cast<int64_t>(firstFrame) - tableA.firstFrame);
  const int32_t* rowOfB = tableB.rowOfFrame + (static_cast<int64_t>(firstFrame) - tableB.firstFrame);
  const int64_t frames = static_cast<int64_t>(lastFrame) - firstFrame + 1;
  int64_t paired = 0;
  int64_t failingA = 0;
  int64_t failingB = 0;
  for (int64_t f = 0; f < frames; ++f) {
    const int32_t i = rowOfA[f];
    const int32_t j = rowOfB[f];
    const int64_t both = (i | j) >= 0 ? 1 : 0;
    paired += both;
    measureBothSides<worldCoordinates>(a, both != 0 ? i : 0, b, both != 0 ? j : 0, threshold, both, failingA,
                                       failingB);
  }
  sideA = {paired, failingA};
  sideB = {paired, failingB};
}

// The three results from what the walks found.
void writeResults(const SideCounts& sideA, int32_t rowsA, const SideCounts& sideB, int32_t rowsB, double threshold,
                  bool worldCoordinates, double& pairCost, double& missesB, double& missesA) {
  const double countA = missesOf(sideA, rowsA, threshold, worldCoordinates);
  const double countB = missesOf(sideB, rowsB, threshold, worldCoordinates);
  missesB = countB;
  missesA = countA;
  pairCost = countB + countA;
}

// Every frame of both trajectories is a miss.  The sum is formed in double,
// where it is exact for any two 32-bit counts.
void missEverything(int32_t rowsA, int32_t rowsB, double& pairCost, double& missesB, double& missesA) {
  missesB = static_cast<double>(rowsB);
  missesA = static_cast<double>(rowsA);
  pairCost = static_cast<double>(rowsA) + static_cast<double>(rowsB);
}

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

int64_t frameTableLength(const double* trajectory, int32_t rows) {
  if (rows <= 0) return -1;
  const double lowest = static_cast<double>(std::numeric_limits<int32_t>::min());
  const double highest = static_cast<double>(std::numeric_limits<int32_t>::max());
  double previous = -std::numeric_limits<double>::infinity();
  for (int32_t r = 0; r < rows; ++r) {
    const double frame = trajectory[r];
    // NaN fails every one of these comparisons.
    if (!(frame > previous && frame >= lowest && frame <= highest && frame == std::trunc(frame))) return -1;
    previous = frame;
  }
  const int64_t span = static_cast<int64_t>(trajectory[rows - 1]) - static_cast<int64_t>(trajectory[0]) + 1;
  return span <= 4 * static_cast<int64_t>(rows) + 16 ? span : -1;
}

void fillFrameTable(const double* trajectory, int32_t rows, int32_t* rowOfFrame, FrameTable& table) {
  table.firstFrame = static_cast<int32_t>(trajectory[0]);
  table.lastFrame = static_cast<int32_t>(trajectory[rows - 1]);
  table.rowOfFrame = rowOfFrame;
  const int64_t span = static_cast<int64_t>(table.lastFrame) - table.firstFrame + 1;
  for (int64_t f = 0; f < span; ++f) rowOfFrame[f] = -1;
  for (int32_t r = 0; r < rows; ++r) rowOfFrame[static_cast<int64_t>(trajectory[r]) - table.firstFrame] = r;
}

void computeWithFrameTables(const double* a, int32_t rowsA, const FrameTable& tableA, const double* b, int32_t rowsB,
                            const FrameTable& tableB, double threshold, bool worldCoordinates, double& pairCost,
                            double& missesB, double& missesA) {
  // Whole frame numbers in increasing order: the four-part span rule comes
  // down to the common span not being empty.
  const int32_t firstFrame = tableA.firstFrame > tableB.firstFrame ? tableA.firstFrame : tableB.firstFrame;
  const int32_t lastFrame = tableA.lastFrame < tableB.lastFrame ? tableA.lastFrame : tableB.lastFrame;
  if (firstFrame > lastFrame) {
    missEverything(rowsA, rowsB, pairCost, missesB, missesA);
    return;
  }
  SideCounts sideA;
  SideCounts sideB;
  if (worldCoordinates)
    lookUpBothSides<true>(a, rowsA, tableA, b, rowsB, tableB, firstFrame, lastFrame, threshold, sideA, sideB);
  else
    lookUpBothSides<false>(a, rowsA, tableA, b, rowsB, tableB, firstFrame, lastFrame, threshold, sideA, sideB);
  writeResults(sideA, rowsA, sideB, rowsB, threshold, worldCoordinates, pairCost, missesB, missesA);
}

// The frame tables of one list, all in one array obtained once per block:
// hasTable[k] tells whether trajectory k got one (see frameTableLength).
struct ListTables {
  std::vector<int32_t> rowOfFrame;
  std::vector<FrameTable> tables;
  std::vector<char> hasTable;
};

void buildTables(const double* const* trajectories, const int32_t* rows, int32_t count, ListTables& list) {
  const auto size = static_cast<std::size_t>(count);
  std::vector<int64_t> lengths(size);
  std::size_t total = 0;
  for (std::size_t k = 0; k < size; ++k) {
    lengths[k] = frameTableLength(trajectories[k], rows[k]);
    if (lengths[k] > 0) total += static_cast<std::size_t>(lengths[k]);
  }
  list.rowOfFrame.resize(total);
  list.tables.resize(size);
  list.hasTable.assign(size, 0);
  std::size_t offset = 0;
  for (std::size_t k = 0; k < size; ++k) {
    if (lengths[k] <= 0) continue;
    fillFrameTable(trajectories[k], rows[k], list.rowOfFrame.data() + offset, list.tables[k]);
    list.hasTable[k] = 1;
    offset += static_cast<std::size_t>(lengths[k]);
  }
}

}  // namespace

void fillErrorBlock(const double* const* trajectoriesA, const int32_t* rowsA, int32_t countA,
                    const double* const* trajectoriesB, const int32_t* rowsB, int32_t countB, double threshold,
                    bool worldCoordinates, double* pairCostBlock, double* missesBBlock, double* missesABlock) {
  if (countA <= 0 || countB <= 0) return;

  // Storage for the whole block, obtained before any pair is evaluated and
  // proportional to the rows of the lists: the frame tables of the
  // trajectories that can have one.  Pairs of two such trajectories are
  // looked up in them; every other pair takes the walk.
  ListTables listA;
  ListTables listB;
  buildTables(trajectoriesA, rowsA, countA, listA);
  buildTables(trajectoriesB, rowsB, countB, listB);

  for (int32_t a = 0; a < countA; ++a) {
    int32_t p = a;
    for (int32_t b = 0; b < countB; ++b) {
      // Step to the next column only when there is one: after the last
      // element the position would pass 2^31 - 1 for the largest blocks.
      if (b > 0) p += countA;
      if (listA.hasTable[static_cast<std::size_t>(a)] != 0 && listB.hasTable[static_cast<std::size_t>(b)] != 0)
        computeWithFrameTables(trajectoriesA[a], rowsA[a], listA.tables[static_cast<std::size_t>(a)],
                               trajectoriesB[b], rowsB[b], listB.tables[static_cast<std::size_t>(b)], threshold,
                               worldCoordinates, pairCostBlock[p], missesBBlock[p], missesABlock[p]);
      else
        computeFused(trajectoriesA[a], rowsA[a], trajectoriesB[b], rowsB[b], threshold, worldCoordinates,
                     pairCostBlock[p], missesBBlock[p], missesABlock[p]);
    }
  }
}

}  // namespace previous
