// The square solver on any matrix, for every copy of its passes that this
// processor runs, with every shortcut and with a set of shortcuts the input
// draws: each must give the same rowMate, columnMate and total as the plain
// method (assignment/plainMethod.cpp), bit for bit (a NaN total only has to
// be NaN); the pairing is a permutation
// with its inverse, the total is the sum of the chosen costs, and, where the
// arithmetic is exact (small whole numbers, n <= 7), the cheapest.
//
// The matrix is either spelled out cell by cell (n up to 24), or drawn from a
// seed as one of the kinds of cost_kinds/costKinds.h (n up to 150),
// so that the larger layouts of the searches' storage are reached too.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "costKinds.h"
#include "fuzzValues.h"
#include "instructionSets.h"
#include "plainMethod.h"
#include "shortcuts.h"
#include "squareAssignment.h"

namespace {

using fuzzvalues::isWhole;
using fuzzvalues::require;
using fuzzvalues::sameDouble;

using CostMatrix = std::vector<std::vector<double>>;

double cheapestPermutation(const CostMatrix& cost) {
  std::vector<int32_t> column(cost.size());
  std::iota(column.begin(), column.end(), 0);
  double best = 0.0;
  bool first = true;
  do {
    double total = 0.0;
    for (size_t i = 0; i < cost.size(); ++i) total += cost[i][static_cast<size_t>(column[i])];
    if (first || total < best) best = total;
    first = false;
  } while (std::next_permutation(column.begin(), column.end()));
  return best;
}

CostMatrix spelledOut(FuzzedDataProvider& data, bool& exact) {
  const size_t n = data.ConsumeIntegralInRange<size_t>(0, 24);
  // Rows may be longer than n; the extra entries are not part of the problem.
  const size_t extra = data.ConsumeIntegralInRange<size_t>(0, 2);
  CostMatrix cost(n, std::vector<double>(n + extra));
  exact = n <= 7;
  for (auto& row : cost)
    for (size_t j = 0; j < row.size(); ++j) {
      row[j] = fuzzvalues::anyCost(data);
      if (j < n) exact = exact && isWhole(row[j]) && std::fabs(row[j]) <= 1e6;
    }
  return cost;
}

CostMatrix drawn(FuzzedDataProvider& data) {
  const std::vector<costkinds::Kind>& kinds = costkinds::allKinds();
  const costkinds::Kind kind = kinds[data.ConsumeIntegralInRange<size_t>(0, kinds.size() - 1)];
  // Up to 260, past the four tiles of 64 columns from which the searches use them.
  const int32_t n = data.ConsumeIntegralInRange<int32_t>(1, 260);
  std::mt19937 random(data.ConsumeIntegral<uint32_t>());
  std::vector<double> cells = costkinds::drawCosts(kind, n, n, random);
  // A few cells overwritten with any double.
  while (data.remaining_bytes() >= 3) {
    const size_t cell = data.ConsumeIntegralInRange<size_t>(0, cells.size() - 1);
    cells[cell] = fuzzvalues::anyDouble(data);
  }
  return costkinds::asRows(cells, n, false);
}

// The matrix of an evaluation whose references contend for estimates, big
// enough for the searches' tiles of columns, with any doubles in a few cells.
CostMatrix contested(FuzzedDataProvider& data) {
  const int32_t references = data.ConsumeIntegralInRange<int32_t>(60, 260);
  const int32_t estimates = data.ConsumeIntegralInRange<int32_t>(60, 260);
  const double fraction = data.ConsumeBool() ? 0.0 : 0.5;
  std::mt19937 random(data.ConsumeIntegral<uint32_t>());
  CostMatrix cost = costkinds::contestedEvaluation(references, estimates, fraction, 0.0, 0, random);
  const size_t n = cost.size();
  while (data.remaining_bytes() >= 5) {
    const size_t i = data.ConsumeIntegralInRange<size_t>(0, n - 1);
    const size_t j = data.ConsumeIntegralInRange<size_t>(0, n - 1);
    cost[i][j] = fuzzvalues::anyDouble(data);
  }
  return cost;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  // Besides every shortcut, a set of them drawn from the input.
  const Shortcuts drawnShortcuts{data.ConsumeIntegral<uint32_t>() & allShortcuts.bits};
  bool exact = false;
  const int mode = data.ConsumeIntegralInRange<int>(0, 4);
  const CostMatrix cost = mode == 0 ? contested(data) : mode <= 2 ? drawn(data) : spelledOut(data, exact);
  const size_t n = cost.size();

  std::vector<int32_t> expectedRows;
  std::vector<int32_t> expectedColumns;
  const double expectedTotal = plainSquareAssignment(cost, expectedRows, expectedColumns);

  for (const InstructionSet isa : instructionSetsThatRunHere())
    for (const Shortcuts shortcuts : {allShortcuts, drawnShortcuts}) {
      // Outputs that hold something else on entry.
      std::vector<int32_t> rowMate(n % 7 + 1, 5);
      std::vector<int32_t> columnMate(n % 5, -3);
      const SolverSettings settings{solverCopyFor(isa), shortcuts, nullptr};
      const double total = squareAssignmentWith(settings, cost, rowMate, columnMate);
      require(rowMate == expectedRows, "rowMate differs from the plain method's");
      require(columnMate == expectedColumns, "columnMate differs from the plain method's");
      require(sameDouble(total, expectedTotal), "total differs from the plain method's");
    }

  require(expectedRows.size() == n && expectedColumns.size() == n, "outputs not of n entries");
  std::vector<bool> taken(n, false);
  double sum = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const int32_t j = expectedRows[i];
    require(j >= 0 && static_cast<size_t>(j) < n, "rowMate entry outside 0..n-1");
    require(!taken[static_cast<size_t>(j)], "rowMate is not a permutation");
    taken[static_cast<size_t>(j)] = true;
    require(expectedColumns[static_cast<size_t>(j)] == static_cast<int32_t>(i), "columnMate is not the inverse");
    sum += cost[i][static_cast<size_t>(j)];
  }
  require(sameDouble(expectedTotal, sum), "returned total is not the sum of the chosen costs");
  if (exact && n > 0) require(expectedTotal == cheapestPermutation(cost), "not the cheapest pairing");
  return 0;
}
