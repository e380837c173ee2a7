// The solver's use of storage, watched through a replacement of the global
// allocation functions in this test program: how many blocks one call obtains,
// in which order (by refusing the k-th one), and that every exit, normal or by
// std::bad_alloc, leaves nothing behind but the outputs.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "assignmentTestSupport.h"
#include "squareAssignment.h"

namespace {

// Counting is off except inside the windows that the tests open.
struct AllocationWatch {
  bool active = false;
  long attempts = 0;  // allocation requests while active
  long refuseAt = 0;  // request number (from 1) to refuse with bad_alloc; 0 = none
  long obtained = 0;  // blocks handed out while active
  long released = 0;  // blocks given back while active
};
AllocationWatch watch;

void openWindow() { watch = AllocationWatch{true, 0, 0, 0, 0}; }
void closeWindow() { watch.active = false; }

long blocksHeld(const std::vector<int32_t>& v) { return v.capacity() > 0 ? 1 : 0; }

}  // namespace

// Kept out of line: inlined into the callers, GCC would see free() meet a block
// from operator new and warn, although here the two are one pair.
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (watch.active) {
    ++watch.attempts;
    if (watch.attempts == watch.refuseAt) throw std::bad_alloc();
  }
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  if (watch.active) ++watch.obtained;
  return block;
}

[[gnu::noinline]] void operator delete(void* block) noexcept {
  if (block != nullptr && watch.active) ++watch.released;
  std::free(block);
}

[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { ::operator delete(block); }

namespace {

// Rows (1, 2) and (1, 3): the greedy start pairs row 0 with column 0 and one
// search pairs row 1, so refusals at the later blocks are told apart by the
// state of the outputs.
const CostMatrix oneSearch = {{1, 2}, {1, 3}};

// Row 0 is (0, 1, 1, ...), every other row (0, 2, 2, ...): only row 0 is tight
// anywhere, so the greedy start pairs it alone and n - 1 searches follow.
CostMatrix pairsRowZeroOnly(std::size_t n) {
  CostMatrix cost(n, std::vector<double>(n, 2.0));
  for (std::size_t j = 1; j < n; ++j) cost[0][j] = 1.0;
  for (std::size_t i = 0; i < n; ++i) cost[i][0] = 0.0;
  return cost;
}

// The same matrix with 0.5 added to every cost, which pairs the same and
// holds no whole number.
CostMatrix halvesAdded(CostMatrix cost) {
  for (std::vector<double>& row : cost)
    for (double& c : row) c += 0.5;
  return cost;
}

// The method's seven blocks, and an eighth, the searches' working storage
// beyond the method's arrays (search/arena.h), only when a search runs and needs
// it: for more than 11 columns (the settled columns' path costs, or for more
// than 64 the counts per eight columns), or on whole numbers (the tie
// shortcut).
TEST(SolverStorage, OneCallObtainsSevenBlocksOrEightHoweverManySearchesRun) {
  struct Case {
    const char* name;
    CostMatrix cost;
    long blocks;
  };
  const std::vector<Case> cases = {
      {"n = 1", {{4}}, 7},
      {"greedy pairs every row", CostMatrix(5, std::vector<double>(5, 1.0)), 7},
      {"greedy pairs every row of 100", CostMatrix(100, std::vector<double>(100, 1.5)), 7},
      {"all infinite: searches, but no whole numbers", CostMatrix(4, std::vector<double>(4, std::numeric_limits<double>::infinity())), 7},
      {"two searches on whole numbers", {{0, 1, 1}, {0, 2, 2}, {0, 2, 2}}, 8},
      {"greedy pairs row 0 only, seven searches follow", pairsRowZeroOnly(8), 8},
      {"99 searches over 100 columns", pairsRowZeroOnly(100), 8},
      {"11 searches over 12 columns, no whole numbers", halvesAdded(pairsRowZeroOnly(12)), 8},
      {"10 searches over 11 columns, no whole numbers", halvesAdded(pairsRowZeroOnly(11)), 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> rowMate(3, 0);
    std::vector<int32_t> columnMate(9, 0);

    openWindow();
    squareAssignment(c.cost, rowMate, columnMate);
    closeWindow();

    // rowPotential, columnPotential, rowMate, columnMate, pathCost,
    // predecessor, settled (and the searches' storage); the two old outputs
    // and every working block go.
    EXPECT_EQ(watch.obtained, c.blocks);
    EXPECT_EQ(watch.released, c.blocks);
    EXPECT_TRUE(isPermutationWithInverse(rowMate, columnMate, c.cost.size()));
  }
}

// Refusing the eighth block, the searches' storage, leaves the greedy pairs
// in the outputs and nothing else behind.
TEST(SolverStorage, RefusedSearchStorageLeavesTheGreedyPairs) {
  const CostMatrix cost = {{0, 1, 1}, {0, 2, 2}, {0, 2, 2}};
  bool refused = false;
  openWindow();
  std::vector<int32_t> rowMate;
  std::vector<int32_t> columnMate;
  watch.refuseAt = watch.attempts + 8;
  try {
    squareAssignment(cost, rowMate, columnMate);
  } catch (const std::bad_alloc&) {
    refused = true;
  }
  closeWindow();

  EXPECT_TRUE(refused);
  EXPECT_EQ(rowMate, (std::vector<int32_t>{0, -1, -1}));
  EXPECT_EQ(columnMate, (std::vector<int32_t>{0, -1, -1}));
  EXPECT_EQ(watch.obtained - watch.released, 2);
}

TEST(SolverStorage, EmptyMatrixObtainsNothing) {
  std::vector<int32_t> rowMate(3, 0);
  std::vector<int32_t> columnMate(2, 0);

  openWindow();
  squareAssignment(CostMatrix{}, rowMate, columnMate);
  closeWindow();

  EXPECT_EQ(watch.obtained, 0);
  EXPECT_EQ(watch.released, 2);  // the old storage of both outputs
}

TEST(SolverStorage, RefusedBlockLeavesOutputsAsFarAsRewrittenAndLeaksNothing) {
  struct Case {
    long refused;  // which of the call's allocations fails
    std::vector<int32_t> rowMate;
    std::vector<int32_t> columnMate;
  };
  const std::vector<int32_t> staleRows{7, 7, 7};
  const std::vector<int32_t> staleColumns{9};
  const std::vector<Case> cases = {
      {1, staleRows, staleColumns},  // rowPotential
      {2, staleRows, staleColumns},  // columnPotential
      {3, staleRows, staleColumns},  // the new rowMate
      {4, {-1, -1}, staleColumns},   // the new columnMate: rowMate already reset
      {5, {0, -1}, {0, -1}},         // pathCost: the greedy pair is in place
      {6, {0, -1}, {0, -1}},         // predecessor
      {7, {0, -1}, {0, -1}},         // settled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("refused allocation " + std::to_string(c.refused));
    bool refused = false;

    openWindow();
    std::vector<int32_t> rowMate(staleRows);
    std::vector<int32_t> columnMate(staleColumns);
    watch.refuseAt = watch.attempts + c.refused;
    try {
      squareAssignment(oneSearch, rowMate, columnMate);
    } catch (const std::bad_alloc&) {
      refused = true;
    }
    closeWindow();

    EXPECT_TRUE(refused);
    EXPECT_EQ(rowMate, c.rowMate);
    EXPECT_EQ(columnMate, c.columnMate);
    // Everything obtained in the window is either given back or is what the
    // outputs hold now.
    EXPECT_EQ(watch.obtained - watch.released, blocksHeld(rowMate) + blocksHeld(columnMate));
  }
}

// Rows (1, 2) and (1, 3) are whole numbers, but two columns are too few for
// the searches to need storage of their own.
TEST(SolverStorage, NoEighthAllocationToRefuse) {
  openWindow();
  std::vector<int32_t> rowMate;
  std::vector<int32_t> columnMate;
  watch.refuseAt = watch.attempts + 8;
  const double total = squareAssignment(oneSearch, rowMate, columnMate);
  closeWindow();

  EXPECT_EQ(total, 3.0);
  EXPECT_EQ(rowMate, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(watch.obtained - watch.released, 2);
}

}  // namespace
