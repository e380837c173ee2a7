#include "errorBlock.h"

#include <cstddef>
#include <stdexcept>
#include <vector>

#include "frameLoopInstructionSet.h"
#include "frameTableEvaluation.h"
#include "frameTables.h"
#include "pairEvaluation.h"

namespace {

// The bands of the second list (below): trajectories taken together until
// what their pairs read of them reaches bandBytes, about what the
// second-level cache holds beside the rest, or the band has bandColumns
// (which keeps the streams of positions written few).
constexpr std::size_t bandBytes = std::size_t{1} << 20;
constexpr int32_t bandColumns = 128;

// The frame tables of one list, all in two arrays obtained once per block:
// hasTable[k] tells whether trajectory k got one (see frameTableLength).
struct ListTables {
  std::vector<double> values;
  std::vector<uint8_t> present;
  std::vector<FrameTable> tables;
  std::vector<char> hasTable;
};

void buildTables(const double* const* trajectories, const int32_t* rows, int32_t count, bool worldCoordinates,
                 ListTables& list) {
  const auto size = static_cast<std::size_t>(count);
  const auto planes = static_cast<std::size_t>(frameTablePlanes(worldCoordinates));
  std::vector<int64_t> strides(size);
  std::size_t total = 0;
  for (std::size_t k = 0; k < size; ++k) {
    const int64_t length = frameTableLength(trajectories[k], rows[k]);
    strides[k] = length > 0 ? frameTableStride(length) : 0;
    total += static_cast<std::size_t>(strides[k]);
  }
  list.values.resize(planes * total);
  list.present.resize(total);
  list.tables.resize(size);
  list.hasTable.assign(size, 0);
  std::size_t offset = 0;
  for (std::size_t k = 0; k < size; ++k) {
    if (strides[k] == 0) continue;
    fillFrameTable(trajectories[k], rows[k], worldCoordinates, list.values.data() + planes * offset,
                   list.present.data() + offset, list.tables[k]);
    list.hasTable[k] = 1;
    offset += static_cast<std::size_t>(strides[k]);
  }
}

}  // namespace

void fillErrorBlockUsing(FrameLoopInstructionSet isa, const double* const* trajectoriesA, const int32_t* rowsA,
                         int32_t countA, const double* const* trajectoriesB, const int32_t* rowsB, int32_t countB,
                         double threshold, bool worldCoordinates, double* pairCostBlock, double* missesBBlock,
                         double* missesABlock, const StopRequest& stop) {
  if (!frameLoopInstructionSetRuns(isa))
    throw std::invalid_argument("fillErrorBlock: this processor lacks that instruction set");
  if (countA <= 0 || countB <= 0) return;

  // Storage for the whole block, obtained before any pair is evaluated and
  // proportional to the rows of the lists: the frame tables of the
  // trajectories that can have one.  Pairs of two such trajectories are
  // measured from them; every other pair takes the walk.
  ListTables listA;
  ListTables listB;
  buildTables(trajectoriesA, rowsA, countA, worldCoordinates, listA);
  buildTables(trajectoriesB, rowsB, countB, worldCoordinates, listB);
  const MissRule rule = missRule(threshold, worldCoordinates);

  // Bands of columns: for each trajectory of the first list, the pairs it
  // makes with a band of trajectories of the second list, whose tables stay
  // in the cache while the first list's tables are read once per band
  // rather than once per column; the elements of a band are written down
  // its columns, a few streams of neighbouring positions.  Every storage
  // request came before the first pair, and no pair reads what another
  // wrote, so this order gives every element exactly what a in the outer
  // loop would.  Positions are below countA * countB <= 2^31.
  const auto planes = static_cast<std::size_t>(frameTablePlanes(worldCoordinates));
  int64_t workSinceOffer = 0;
  for (int32_t firstB = 0; firstB < countB;) {
    int32_t endB = firstB;
    std::size_t bytes = 0;
    int64_t rowsOfBand = 0;
    while (endB < countB && endB - firstB < bandColumns && bytes < bandBytes) {
      const auto b = static_cast<std::size_t>(endB);
      // A table's planes and presence bytes, or the trajectory's frames and
      // the mode's columns, which the walk reads instead.
      bytes += listB.hasTable[b] != 0
                   ? static_cast<std::size_t>(listB.tables[b].stride) * (planes * sizeof(double) + 1)
                   : static_cast<std::size_t>(rowsB[endB]) * (planes + 1) * sizeof(double);
      rowsOfBand += rowsB[endB];
      ++endB;
    }
    for (int32_t a = 0; a < countA; ++a) {
      const bool aHasTable = listA.hasTable[static_cast<std::size_t>(a)] != 0;
      for (int32_t b = firstB; b < endB; ++b) {
        const std::size_t p = static_cast<std::size_t>(b) * static_cast<std::size_t>(countA) + static_cast<std::size_t>(a);
        if (aHasTable && listB.hasTable[static_cast<std::size_t>(b)] != 0)
          computeWithFrameTables(isa, rowsA[a], listA.tables[static_cast<std::size_t>(a)], rowsB[b],
                                 listB.tables[static_cast<std::size_t>(b)], rule, pairCostBlock[p], missesBBlock[p],
                                 missesABlock[p]);
        else
          computeFused(trajectoriesA[a], rowsA[a], trajectoriesB[b], rowsB[b], threshold, worldCoordinates,
                       pairCostBlock[p], missesBBlock[p], missesABlock[p]);
      }
      // Between two rows of the band: the only place it offers to stop.
      offerToStop(stop, workSinceOffer, int64_t{endB - firstB} * rowsA[a] + rowsOfBand);
    }
    firstB = endB;
  }
}

void fillErrorBlock(const double* const* trajectoriesA, const int32_t* rowsA, int32_t countA,
                    const double* const* trajectoriesB, const int32_t* rowsB, int32_t countB, double threshold,
                    bool worldCoordinates, double* pairCostBlock, double* missesBBlock, double* missesABlock,
                    const StopRequest& stop) {
  fillErrorBlockUsing(bestFrameLoopInstructionSet(), trajectoriesA, rowsA, countA, trajectoriesB, rowsB, countB,
                      threshold, worldCoordinates, pairCostBlock, missesBBlock, missesABlock, stop);
}
