#include "errorBlock.h"

#include <cstddef>
#include <vector>

#include "pairEvaluation.h"

namespace {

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
