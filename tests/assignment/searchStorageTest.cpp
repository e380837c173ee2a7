// The searches' block is measured before the costs are read and placed once
// they are: whatever placing finds in the costs, the shortcuts placed on the
// block take no more of it than it holds.  Tall matrices of bounded costs
// keep their padding columns in groups; one infinite or NaN cell leaves the
// groups out when placing, although measuring counted them, and the
// shortcuts after them then see more of the budget than the block has.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "search/shortcutState.h"
#include "shortcuts.h"

namespace {

struct TallCase {
  int32_t rows;
  int32_t columns;
  double odd;  // the one cell that is not uniform in [0, 1)
};

}  // namespace

TEST(SearchStorage, PlacedShortcutsStayWithinTheMeasuredBlock) {
  const double infinity = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::mt19937 random(131);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  bool groupsLeftOut = false;
  for (const TallCase& c : std::vector<TallCase>{{48, 12, infinity}, {62, 12, nan}, {112, 13, -infinity},
                                                 {91, 13, nan}, {131, 30, infinity}, {300, 9, nan},
                                                 {112, 13, 0.5}}) {
    SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns) + ", " + std::to_string(c.odd));
    // The costs row after row, as the searches read them.
    std::vector<double> rowMajor(static_cast<std::size_t>(c.rows) * static_cast<std::size_t>(c.columns));
    for (double& cost : rowMajor) cost = unit(random);
    rowMajor[rowMajor.size() / 2] = c.odd;
    const CostRows rows = blockCostRows(rowMajor.data(), c.rows, c.columns);
    std::vector<double> columnPotential(static_cast<std::size_t>(rows.n), 0.0);
    std::vector<int32_t> columnMate(static_cast<std::size_t>(rows.n), -1);
    for (const bool wholeNumbers : {false, true}) {
      const searching::SearchShape shape = searching::shapeOf(rows, wholeNumbers);
      const std::size_t measured = searching::searchStorageBytes(shape, allShortcuts);
      const searching::SearchStorage block = searching::obtainSearchStorage(measured);
      const searching::ShortcutState state = searching::placedShortcuts(
          block.get(), shape, allShortcuts, 0, rows, columnPotential.data(), columnMate.data());
      EXPECT_LE(state.placedBytes, measured);
      const bool bounded = c.odd == 0.5;
      if (bounded) {
        EXPECT_TRUE(state.groups.on) << "bounded costs keep the padding columns in groups";
      } else {
        groupsLeftOut = groupsLeftOut || !state.groups.on;
      }
    }
  }
  EXPECT_TRUE(groupsLeftOut);
}
