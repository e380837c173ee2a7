// The rectangular step (padding, solving, reporting) on any matrix, for every
// copy of the solver's passes that this processor runs, with every shortcut
// and with a set of shortcuts the input draws: each must report the same
// assignment matrix and total as the plain method, the padded square built
// cell by cell and solved step by step (assignment/plainMethod.cpp), bit for
// bit (a NaN total only has to be NaN).  The report is a 0/1 matrix with at most one pair per row
// and column, pairs only inside the real block and never at the padding
// cost, the total of the reported pairs, and, where the arithmetic is exact,
// the cheapest assignment.
//
// The matrix is either spelled out cell by cell (up to 14 by 14), or drawn
// from a seed as one of the kinds of cost_kinds/costKinds.h, wide,
// tall or square (up to 6 by 400, 120 by 6, 391 by 91, 410 by 360 or 101 by 101; with
// NaN and infinities up to 6 by 120 or 151 by 61).  Tall matrices also go
// through the tall solver, whatever their shape.  The same costs in
// row-major order (as a C-ordered array hands them on, read by rows in
// place) must give the same report, as a matrix and as pairs.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "costKinds.h"
#include "fuzzValues.h"
#include "instructionSets.h"
#include "plainMethod.h"
#include "rectangular.h"
#include "shortcuts.h"

namespace {

using fuzzvalues::isWhole;
using fuzzvalues::require;
using fuzzvalues::sameDouble;

// The cheapest total over all assignments of min(rows, columns) pairs, by
// trying every order of the longer side.
double cheapestAssignment(const double* cost, int32_t rows, int32_t columns) {
  const int32_t longer = std::max(rows, columns);
  std::vector<int32_t> order(static_cast<size_t>(longer));
  std::iota(order.begin(), order.end(), 0);
  double best = 0.0;
  bool first = true;
  do {
    double total = 0.0;
    if (rows <= columns)
      for (int32_t i = 0; i < rows; ++i) total += cost[static_cast<size_t>(i + order[static_cast<size_t>(i)] * rows)];
    else
      for (int32_t j = 0; j < columns; ++j)
        total += cost[static_cast<size_t>(order[static_cast<size_t>(j)] + j * rows)];
    if (first || total < best) best = total;
    first = false;
  } while (std::next_permutation(order.begin(), order.end()));
  return best;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  // Besides every shortcut, a set of them drawn from the input.
  const Shortcuts drawnShortcuts{data.ConsumeIntegral<uint32_t>() & allShortcuts.bits};
  int32_t rows = 0;
  int32_t columns = 0;
  std::vector<double> drawnCells;
  bool leastOnDiagonal = false;
  const bool drawn = data.ConsumeBool();
  if (drawn) {
    const std::vector<costkinds::Kind>& kinds = costkinds::allKinds();
    const costkinds::Kind kind = kinds[data.ConsumeIntegralInRange<size_t>(0, kinds.size() - 1)];
    // The plain method costs the cube of the longer side on
    // matrices with NaN and infinities; those stay smaller.
    const bool finite = std::find(costkinds::finiteKinds().begin(), costkinds::finiteKinds().end(), kind) !=
                        costkinds::finiteKinds().end();
    const int32_t shortSide = data.ConsumeIntegralInRange<int32_t>(1, 6);
    const int32_t longSide = data.ConsumeIntegralInRange<int32_t>(1, finite ? 400 : 120);
    switch (data.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
        // Wide; one in six with more rows, up to past a tile of 64 rows of
        // the set-up.
        rows = shortSide < 6 ? shortSide : 7 + longSide % 85;
        columns = shortSide < 6 ? longSide : rows + longSide;
        break;
      case 1:
        // A tall matrix takes a search for nearly every row, each settling
        // many of its padding columns.
        rows = 1 + longSide % 120;
        columns = shortSide;
        break;
      case 2:
        rows = columns = 1 + longSide / 4;
        break;
      default:
        // A tall matrix with more real columns, where the walk over the
        // padding level keeps every row's least reduced cost, and more of
        // them can come to that level than a search lists.
        columns = 1 + data.ConsumeIntegralInRange<int32_t>(0, finite ? 90 : 60);
        rows = columns + 1 + longSide % (finite ? 300 : 90);
        // One in six of the finite ones with more real columns than five
        // words of the searches' column bits hold, each real column's least
        // cost on the diagonal (below), so that the greedy start pairs them
        // all with few rows to spare and the tall solver's searches of
        // finite costs take the matrix.
        leastOnDiagonal = finite && shortSide == 6;
        if (leastOnDiagonal) {
          columns = 321 + longSide % 40;
          rows = columns + 1 + longSide % 50;
        }
    }
    std::mt19937 random(data.ConsumeIntegral<uint32_t>());
    drawnCells = costkinds::drawCosts(kind, rows, columns, random);
    if (leastOnDiagonal) {
      const double least = *std::min_element(drawnCells.begin(), drawnCells.end());
      for (int32_t k = 0; k < columns; ++k)
        drawnCells[static_cast<size_t>(k) + static_cast<size_t>(k) * static_cast<size_t>(rows)] = least;
    }
  } else {
    rows = data.ConsumeIntegralInRange<int32_t>(1, 14);
    columns = data.ConsumeIntegralInRange<int32_t>(1, 14);
  }
  const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(columns);
  // Exactly rows * columns elements each, on the heap, so that a read or
  // write past either is caught.
  std::unique_ptr<double[]> cost(new double[count]);
  bool exact = !drawn && std::max(rows, columns) <= 7;
  bool paddingCostInside = false;
  for (size_t k = 0; k < count; ++k) {
    cost[k] = drawn ? drawnCells[k] : fuzzvalues::anyCost(data);
    exact = exact && isWhole(cost[k]) && std::fabs(cost[k]) <= 1e6;
  }
  // Drawn matrices get a few cells overwritten with any double.
  while (drawn && data.remaining_bytes() >= 3) {
    const size_t cell = data.ConsumeIntegralInRange<size_t>(0, count - 1);
    cost[cell] = fuzzvalues::anyDouble(data);
  }
  for (size_t k = 0; k < count; ++k) paddingCostInside = paddingCostInside || cost[k] == paddingCost;

  std::unique_ptr<double[]> expected(new double[count]());
  double expectedTotal = -1.0;
  plainRectangularAssignment(cost.get(), rows, columns, expected.get(), &expectedTotal);
  // The same costs row after row, in a block of exactly their size.
  std::unique_ptr<double[]> byRows(new double[count]);
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j)
      byRows[static_cast<size_t>(i) * static_cast<size_t>(columns) + static_cast<size_t>(j)] =
          cost[static_cast<size_t>(i) + static_cast<size_t>(j) * static_cast<size_t>(rows)];

  for (const InstructionSet isa : instructionSetsThatRunHere()) {
    for (const Shortcuts shortcuts : {allShortcuts, drawnShortcuts}) {
      std::unique_ptr<double[]> assignment(new double[count]());
      double total = -1.0;
      const SolverSettings settings{solverCopyFor(isa), shortcuts, nullptr};
      assignRectangularWith(settings, cost.get(), rows, columns, assignment.get(), &total);
      require(std::equal(assignment.get(), assignment.get() + count, expected.get()),
              "assignment differs from the plain method's");
      require(sameDouble(total, expectedTotal), "total differs from the plain method's");
      std::unique_ptr<double[]> fromRows(new double[count]());
      double rowsTotal = -1.0;
      assignRectangularWith(settings, byRows.get(), rows, columns, fromRows.get(), &rowsTotal, CostOrder::rowMajor);
      require(std::equal(fromRows.get(), fromRows.get() + count, expected.get()),
              "assignment from the row-major costs differs from the plain method's");
      require(sameDouble(rowsTotal, expectedTotal), "total from the row-major costs differs from the plain method's");
    }
    if (rows > columns) {
      // The tall solver with its grouped searches from the start, whatever
      // the costs and the shape (calls give them fewer matrices; the runs
      // above take the tall solver's way as calls do).
      std::unique_ptr<double[]> tall(new double[count]());
      double tallTotal = -1.0;
      SolverSettings settings{solverCopyFor(isa), allShortcuts, nullptr};
      settings.tall.groupedFromTheStart = true;
      assignRectangularWith(settings, cost.get(), rows, columns, tall.get(), &tallTotal);
      require(std::equal(tall.get(), tall.get() + count, expected.get()),
              "the tall solver's assignment differs from the plain method's");
      require(sameDouble(tallTotal, expectedTotal), "the tall solver's total differs from the plain method's");
    }
  }

  // The same assignment as pairs, in row order, from the copy calls take
  // (the solving is the same code as above; what differs is the report and
  // the step's own storage), each list exactly as long as the shorter side,
  // so that a write past it is caught.
  {
    const auto most = static_cast<size_t>(std::min(rows, columns));
    std::unique_ptr<int32_t[]> pairRows(new int32_t[most]);
    std::unique_ptr<int32_t[]> pairColumns(new int32_t[most]);
    int32_t pairCount = -1;
    double pairsTotal = -1.0;
    assignRectangularPairs(cost.get(), rows, columns, pairRows.get(), pairColumns.get(), &pairCount, &pairsTotal);
    // From the row-major costs: the same pairs and total.
    std::unique_ptr<int32_t[]> rowsPairRows(new int32_t[most]);
    std::unique_ptr<int32_t[]> rowsPairColumns(new int32_t[most]);
    int32_t rowsPairCount = -1;
    double rowsPairsTotal = -1.0;
    assignRectangularPairs(byRows.get(), rows, columns, rowsPairRows.get(), rowsPairColumns.get(), &rowsPairCount,
                           &rowsPairsTotal, StopRequest{}, CostOrder::rowMajor);
    require(pairCount >= 0 && rowsPairCount == pairCount && sameDouble(rowsPairsTotal, pairsTotal) &&
                std::equal(pairRows.get(), pairRows.get() + pairCount, rowsPairRows.get()) &&
                std::equal(pairColumns.get(), pairColumns.get() + pairCount, rowsPairColumns.get()),
            "pairs from the row-major costs differ");
    require(sameDouble(pairsTotal, expectedTotal), "total of the pairs differs from the plain path's");
    require(pairCount >= 0 && static_cast<size_t>(pairCount) <= most, "pair count out of range");
    int32_t k = 0;
    for (int32_t i = 0; i < rows; ++i)
      for (int32_t j = 0; j < columns; ++j) {
        if (expected[static_cast<size_t>(i + j * rows)] == 0.0) continue;
        require(k < pairCount && pairRows[static_cast<size_t>(k)] == i && pairColumns[static_cast<size_t>(k)] == j,
                "pairs differ from the plain path's assignment");
        ++k;
      }
    require(k == pairCount, "more pairs than the plain path's assignment holds");
  }

  std::vector<int32_t> perRow(static_cast<size_t>(rows), 0);
  std::vector<int32_t> perColumn(static_cast<size_t>(columns), 0);
  int32_t pairs = 0;
  for (int32_t j = 0; j < columns; ++j)
    for (int32_t i = 0; i < rows; ++i) {
      const double v = expected[static_cast<size_t>(i + j * rows)];
      require(v == 0.0 || v == 1.0, "assignment entry neither 0 nor 1");
      if (v == 0.0) continue;
      require(!(cost[static_cast<size_t>(i + j * rows)] == paddingCost), "a pair at the padding cost was reported");
      ++perRow[static_cast<size_t>(i)];
      ++perColumn[static_cast<size_t>(j)];
      ++pairs;
    }
  for (int32_t c : perRow) require(c <= 1, "a row with two pairs");
  for (int32_t c : perColumn) require(c <= 1, "a column with two pairs");
  if (!paddingCostInside) require(pairs == std::min(rows, columns), "fewer pairs than the shorter side");

  // The total adds the reported costs in ascending row order.
  double sum = 0.0;
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j)
      if (expected[static_cast<size_t>(i + j * rows)] == 1.0) sum += cost[static_cast<size_t>(i + j * rows)];
  require(sameDouble(expectedTotal, sum), "total is not the sum of the reported costs");
  if (exact) require(expectedTotal == cheapestAssignment(cost.get(), rows, columns), "not the cheapest assignment");
  return 0;
}
