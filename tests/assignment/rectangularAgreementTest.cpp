// assignRectangular against the plain method (the padded square built cell by
// cell and solved step by step, assignment/plainMethod.cpp), bit
// for bit: the assignment matrix and the total, for every copy of the
// solver's passes that this processor runs, on wide, tall and square shapes
// and every kind of cost in costKinds.h.  assignRectangularPairs must report
// the pairs of that matrix in row order, with the same total.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "agreementCases.h"
#include "agreementChecks.h"
#include "assignmentTestSupport.h"
#include "costKinds.h"
#include "solverRuns.h"

namespace {

using costkinds::Kind;

struct Shape {
  int32_t rows;
  int32_t columns;
  int trials;
};

// Every kind, or only those without NaN and infinities (on which the plain
// method costs the cube of n, too long for the larger shapes).
void expectAgreementOnShapes(const std::vector<Shape>& shapes, uint32_t seed, ShortcutTally& tally,
                             bool finiteOnly = false) {
  std::mt19937 random(seed);
  AgreementCases cases;
  for (const Kind kind : finiteOnly ? costkinds::finiteKinds() : costkinds::allKinds())
    for (const Shape& shape : shapes)
      for (int trial = 0; trial < shape.trials; ++trial) {
        SCOPED_TRACE(costkinds::nameOf(kind) + ", " + std::to_string(shape.rows) + " x " +
                     std::to_string(shape.columns) + ", trial " + std::to_string(trial));
        const std::vector<double> cost = costkinds::drawCosts(kind, shape.rows, shape.columns, random);
        if (!cases.solveNext()) continue;
        expectRectangularAgreement(cost, shape.rows, shape.columns, tally);
        if (::testing::Test::HasFatalFailure()) return;
      }
}

TEST(RectangularAgreement, WideShapes) {
  const std::vector<Shortcut> aimedAt = {Shortcut::paddingRowMemo, Shortcut::settledBlocks, Shortcut::settledCostsAside,
                                         Shortcut::tieLevels,      Shortcut::wideSetup,     Shortcut::paddingBound};
  ShortcutTally tally(aimedAt);
  expectAgreementOnShapes({{1, 2, 4},
                           {1, 9, 4},
                           {2, 3, 4},
                           {3, 7, 4},
                           {4, 17, 3},
                           {5, 64, 3},
                           {7, 130, 2},
                           {12, 200, 2},
                           {30, 95, 2},
                           {3, 400, 1}},
                          20240611u, tally);
  expectAgreementOnShapes({{5, 1500, 1}, {2, 3000, 1}}, 31337u, tally, true);
  expectShortcutsRan(tally, aimedAt);
}

// Wide matrices whose set-up reads the block once (wideSetup): the greedy
// start looks only at the cells that were near their row's minimum as far
// as the pass had come, and must find among them every cell tight at the
// end.  Rows whose costs fall by less than the tolerance column after column
// (each cell near when read, few tight at the end) or by a little more;
// cells a few multiples of 2.5e-11 above a row's minimum, around the
// tolerance, with the minimum early or in the last columns, or in column 0
// for every row (so that the rows after the first pair with such cells
// found after their minimum, further than the tolerance would reach from a
// minimum of their own); row counts
// below, at and past the lanes of every copy and past a tile of 64 rows.
// Then matrices it must leave to the second read, with the same results:
// one cost -0.0, +infinity, -infinity or NaN, and rows of one value, whose
// every cell is near (more than the list holds).
TEST(RectangularAgreement, WideSetUpFromNearCells) {
  const std::vector<Shortcut> aimedAt = {Shortcut::wideSetup};
  ShortcutTally tally(aimedAt);
  AgreementCases cases;
  std::mt19937 random(1202u);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> steps(0, 8);
  std::uniform_int_distribution<int> oneIn(0, 39);
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double specials[] = {-0.0, inf, -inf, std::numeric_limits<double>::quiet_NaN()};
  enum Pattern { fallingSlowly, fallingFaster, aroundTolerance, lateMinima, sharedMinimum, special, oneValue, patterns };
  for (const int32_t rows : {1, 2, 3, 4, 5, 7, 8, 9, 16, 65, 130})
    for (const int32_t columns : {rows + 1, 3 * rows + 5, 400})
      for (int pattern = 0; pattern < patterns; ++pattern) {
        SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns) + ", pattern " + std::to_string(pattern));
        std::vector<double> cost(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
        for (int32_t i = 0; i < rows; ++i) {
          int32_t least = pattern == lateMinima ? columns - 1 - i % 3 : static_cast<int32_t>(unit(random) * columns);
          if (pattern == sharedMinimum) least = 0;
          const double rowValue = 1.0 + unit(random);
          for (int32_t j = 0; j < columns; ++j) {
            double c = 1.0 + unit(random);
            switch (pattern) {
              case fallingSlowly:
                if (j < 12) c = rowValue - j * 3e-11;
                break;
              case fallingFaster:
                if (j < 12) c = rowValue - j * 1.2e-10;
                break;
              case aroundTolerance:
              case lateMinima:
              case sharedMinimum:
                c += 1.0;  // above the row's value, which is then its minimum
                if (j == least) c = rowValue;
                else if (oneIn(random) == 0) c = rowValue + steps(random) * 2.5e-11;
                break;
              case oneValue:
                c = rowValue;
                break;
              default:
                break;
            }
            cost[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(rows)] = c;
          }
        }
        const bool readOnce = pattern != special && pattern != oneValue;
        if (pattern == special)
          cost[cost.size() * 2 / 3] = specials[static_cast<std::size_t>(rows + columns) % 4];
        if (!cases.solveNext()) continue;
        expectRectangularAgreement(cost, rows, columns, tally);
        if (HasFatalFailure()) return;
        // The shortcut on its own counts the columns it set up: none where
        // it must leave them to the second read, all where the near cells
        // fit its list (here with 400 columns, a list of 26 per row).
        if (readOnce && columns != 400) continue;
        for (const SolverCopy& copy : solverCopiesToTest()) {
          ShortcutCounters counters;
          const SolverSettings settings{copy, shortcutAlone(Shortcut::wideSetup), &counters};
          std::vector<double> assignment(cost.size(), 0.0);
          double total = -1.0;
          assignRectangularWith(settings, cost.data(), rows, columns, assignment.data(), &total);
          EXPECT_EQ(counters.of(Shortcut::wideSetup), readOnce ? columns : 0) << copy.name;
        }
      }
  expectShortcutsRan(tally, aimedAt);
}

// Tall matrices with one real column go to the tall solver; from 32 padding
// columns on, the others keep their padding columns in
// groups by potential (or, where those do not fit, as one class); the larger
// shapes here run long enough for columns to move between groups.
TEST(RectangularAgreement, TallShapes) {
  const std::vector<Shortcut> aimedAt = {Shortcut::paddingGroups, Shortcut::tallSolver};
  ShortcutTally tally(aimedAt, Aim::generalSearchesOfTallMatrices);
  expectAgreementOnShapes({{2, 1, 4},
                           {9, 1, 4},
                           {3, 2, 4},
                           {7, 3, 4},
                           {17, 4, 3},
                           {40, 2, 3},
                           {64, 5, 3},
                           {130, 7, 2},
                           {200, 12, 1},
                           {95, 30, 2},
                           {300, 3, 1},
                           {400, 2, 1}},
                          777u, tally);
  expectShortcutsRan(tally, aimedAt);
}

// Tall shapes large enough for long walks over the padding level, blocks of
// 64 padding columns that pass at once or are tested row by row, and drift
// between groups: many padding columns (N = 1 to 4, where the rows' least
// reduced costs are not kept but taken from the costs), a moderate number of
// real columns (kept), M = N + 1, and padding column counts at and next to
// multiples of 64.
TEST(RectangularAgreement, TallShapesWithLongWalks) {
  const std::vector<Shortcut> aimedAt = {Shortcut::paddingGroups};
  ShortcutTally tally(aimedAt, Aim::generalSearchesOfTallMatrices);
  expectAgreementOnShapes({{500, 1, 1},
                           {500, 2, 1},
                           {600, 4, 1},
                           {500, 40, 1},
                           {300, 120, 1},
                           {161, 160, 1},
                           {97, 33, 1},
                           {98, 33, 1},
                           {160, 32, 1},
                           {400, 15, 1}},
                          2026u, tally, true);
  expectAgreementOnShapes({{150, 3, 1}, {120, 20, 1}, {80, 47, 1}}, 515u, tally);
  expectShortcutsRan(tally, aimedAt);
}

// Tall matrices whose searches settle more ranges of padding columns than
// paddingGroups keeps segments for (here one): the rest are recorded column
// by column, and the potentials' update must read them there.
TEST(RectangularAgreement, TallMatricesWhoseSegmentsRunOut) {
  std::mt19937 random(1618u);
  ShortcutCounters counters;
  for (const Kind kind : {Kind::uniform, Kind::fewValues, Kind::integers, Kind::zeros, Kind::nearTolerance,
                          Kind::paddingValues, Kind::evaluationShaped})
    for (const Shape& shape : std::vector<Shape>{{64, 5, 1}, {130, 7, 1}, {200, 12, 1}, {300, 40, 1}}) {
      SCOPED_TRACE(costkinds::nameOf(kind) + ", " + std::to_string(shape.rows) + " x " + std::to_string(shape.columns));
      const std::vector<double> cost = costkinds::drawCosts(kind, shape.rows, shape.columns, random);
      std::vector<double> expected(cost.size(), 0.0);
      double expectedTotal = -1.0;
      plainRectangularAssignment(cost.data(), shape.rows, shape.columns, expected.data(), &expectedTotal);
      for (const SolverCopy& copy : solverCopiesToTest()) {
        SCOPED_TRACE(copy.name);
        // The general searches' groups, which the tall solver would leave out.
        SolverSettings settings{copy, allShortcuts.without(Shortcut::tallSolver), &counters};
        settings.tall.paddingGroupSegments = 1;
        std::vector<double> assignment(cost.size(), 0.0);
        double total = -1.0;
        assignRectangularWith(settings, cost.data(), shape.rows, shape.columns, assignment.data(), &total);
        ASSERT_EQ(assignment, expected);
        ASSERT_TRUE(sameTotal(total, expectedTotal)) << total << " instead of " << expectedTotal;
      }
    }
  EXPECT_GT(counters.of(Shortcut::paddingGroups), 0);
  EXPECT_GT(counters.groupSegmentsSpilled, 0);
}

// Tall matrices whose rows tie at real columns or whose potentials make the
// padding level fall by a unit in the last place: every row's costs are one
// value, or the costs lie around paddingCost and its neighbours, or rows
// repeat, so that many rows paired with padding columns sit at a tie with a
// real column, and relaxations through them bring real columns to the
// level or lower it.
TEST(RectangularAgreement, TallMatricesNearTiesAndThePaddingCost) {
  const std::vector<Shortcut> aimedAt = {Shortcut::paddingGroups};
  ShortcutTally tally(aimedAt, Aim::generalSearchesOfTallMatrices);
  AgreementCases cases;
  std::mt19937 random(4711u);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> few(0, 2);
  const double nextUp = std::nextafter(1e8, 2e8);
  const double nextDown = std::nextafter(1e8, 0.0);
  for (const int32_t columns : {1, 3, 9, 40})
    for (const int32_t rows : {columns + 1, columns + 70, 300})
      for (int pattern = 0; pattern < 4; ++pattern) {
        SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns) + ", pattern " + std::to_string(pattern));
        std::vector<double> cost(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
        std::vector<double> repeated(static_cast<std::size_t>(columns));
        for (double& c : repeated) c = unit(random);
        for (int32_t i = 0; i < rows; ++i) {
          const double rowValue = unit(random);
          for (int32_t j = 0; j < columns; ++j) {
            double& c =
                cost[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(rows)];
            switch (pattern) {
              case 0:  // each row one value
                c = rowValue;
                break;
              case 1:  // around paddingCost
                c = few(random) == 0 ? nextDown : (few(random) == 0 ? nextUp : 1e8 + unit(random));
                break;
              case 2:  // a few rows' costs over and over, slightly moved
                c = i % 3 == 0 ? repeated[static_cast<std::size_t>(j)]
                               : repeated[static_cast<std::size_t>(j)] + 1e-15 * few(random);
                break;
              default:  // whole numbers 0 to 2 with a large share of equal rows
                c = i % 2 == 0 ? static_cast<double>(few(random)) : static_cast<double>(j % 3);
            }
          }
        }
        if (!cases.solveNext()) continue;
        expectRectangularAgreement(cost, rows, columns, tally);
        if (HasFatalFailure()) return;
      }
  expectShortcutsRan(tally, aimedAt);
}

// Tall matrices with more real columns than a search lists at the padding
// level: rows of one value (each relaxation brings every unsettled real
// column to the same path cost at once), rows of whole numbers 0 to 2, and
// uniform rows, from a few columns past that list's size to a few hundred.
// Then uniform rows with one cell +infinity or NaN, or scaled to near the
// largest double, where the rows' bounds on their reduced costs give up.
// On the whole numbers the searches end on tied levels through the rows'
// records, padding columns included.
TEST(RectangularAgreement, TallMatricesWithManyRealColumnsAtTheLevel) {
  const std::vector<Shortcut> aimedAt = {Shortcut::paddingGroups, Shortcut::tieRecords};
  ShortcutTally tally(aimedAt, Aim::generalSearchesOfTallMatrices);
  AgreementCases cases;
  std::mt19937 random(8086u);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> few(0, 2);
  for (const int32_t columns : {63, 65, 130, 257})
    for (const int32_t rows : {columns + 1, columns + 40, 2 * columns + 3})
      for (int pattern = 0; pattern < 6; ++pattern) {
        if (pattern >= 3 && columns > 130) continue;
        SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns) + ", pattern " + std::to_string(pattern));
        std::vector<double> cost(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
        for (int32_t i = 0; i < rows; ++i) {
          const double rowValue = pattern == 0 ? unit(random) : static_cast<double>(few(random));
          for (int32_t j = 0; j < columns; ++j) {
            double& c =
                cost[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(rows)];
            c = pattern == 0 ? rowValue : (pattern == 1 ? static_cast<double>(few(random)) : unit(random));
            if (pattern == 5) c *= 0x1p1020;
          }
        }
        const std::size_t cell = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns) * 3 / 5;
        if (pattern == 3) cost[cell] = std::numeric_limits<double>::infinity();
        if (pattern == 4) cost[cell] = std::numeric_limits<double>::quiet_NaN();
        if (!cases.solveNext()) continue;
        expectRectangularAgreement(cost, rows, columns, tally);
        if (HasFatalFailure()) return;
      }
  expectShortcutsRan(tally, aimedAt);
}

TEST(RectangularAgreement, SquareShapes) {
  const std::vector<Shortcut> aimedAt = {Shortcut::settledCostsAside, Shortcut::tieLevels, Shortcut::tieRecords,
                                         Shortcut::setupTiles};
  ShortcutTally tally(aimedAt);
  expectAgreementOnShapes(
      {{1, 1, 3}, {2, 2, 3}, {5, 5, 3}, {8, 8, 3}, {13, 13, 2}, {31, 31, 2}, {64, 64, 2}, {65, 65, 1}, {130, 130, 1}},
      4242u, tally);
  expectShortcutsRan(tally, aimedAt);
}

// Wide matrices whose real rows all have their least cost in the same
// column: the greedy start leaves rows unpaired, and the searches run
// through padding rows of equal potential, and then settle the columns at
// the padding level one by one, relaxing through the real rows paired with
// them, which paddingBound leaves out where the padding rows offered as
// little.  Reals, whole numbers (many ties), reals a few units in the last
// place apart (rows whose second least cost is a hair above the least),
// costs around paddingCost (the level's arithmetic rounds there), and
// reals with an infinite, a NaN and a -0.0 cell.
TEST(RectangularAgreement, WideMatricesWhoseRowsShareTheirMinimum) {
  const std::vector<Shortcut> aimedAt = {Shortcut::paddingRowMemo, Shortcut::paddingBound};
  ShortcutTally tally(aimedAt);
  AgreementCases cases;
  std::mt19937 random(99u);
  std::uniform_real_distribution<double> unit(1.0, 2.0);
  std::uniform_int_distribution<int> small(1, 3);
  std::uniform_int_distribution<int> units(-3, 3);
  const double paddingStep = std::nextafter(1e8, 2e8) - 1e8;
  enum Values { reals, integers, closeReals, aroundPadding, withSpecials, kinds };
  const char* const names[] = {"reals", "integers", "close reals", "around paddingCost", "with specials"};
  for (const int32_t rows : {2, 3, 6, 20})
    for (const int32_t columns : {rows + 1, rows + 5, 64, 300, 2000})
      for (int values = 0; values < kinds; ++values) {
        if (values > integers && columns > 300) continue;
        SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns) + ", " + names[values]);
        std::vector<double> cost(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
        for (double& c : cost) {
          switch (values) {
            case integers:
              c = small(random);
              break;
            case closeReals:
              c = 1.0 + 0x1p-50 * (units(random) + 3);
              break;
            case aroundPadding:
              c = 1e8 + paddingStep * units(random);
              break;
            default:
              c = unit(random);
          }
        }
        const double least = values == aroundPadding ? 1e8 - 8 * paddingStep : 0.0;
        for (int32_t i = 0; i < rows; ++i) cost[static_cast<std::size_t>(i)] = least;
        if (values == withSpecials) {
          cost[cost.size() / 2] = std::numeric_limits<double>::infinity();
          cost[cost.size() / 3] = std::numeric_limits<double>::quiet_NaN();
          cost[cost.size() - 1] = -0.0;
        }
        if (!cases.solveNext()) continue;
        expectRectangularAgreement(cost, rows, columns, tally);
        if (HasFatalFailure()) return;
      }
  expectShortcutsRan(tally, aimedAt);
}

// Row 1 of (0 1 1 1 1; 0 m m 1 1) is left unpaired, and its search
// settles column 1 at path cost m, relaxing through a padding row, which
// brings columns 3 and 4 to ((1e8 + m) - 1e8) - 0, a little above m.  Column
// 2, also at m, is paired with another padding row of the same potential:
// that relaxation is left out, and no other column is left at m.
TEST(RectangularAgreement, RelaxationLeftOutAsTheLastAtItsPathCost) {
  const std::vector<Shortcut> aimedAt = {Shortcut::paddingRowMemo};
  ShortcutTally tally(aimedAt);
  const double m = 0.30000000500000001;
  ASSERT_GT((1e8 + m) - 1e8, m);
  const std::vector<double> rowMajor = {0, 1, 1, 1, 1, 0, m, m, 1, 1};
  std::vector<double> cost(10);
  for (int32_t i = 0; i < 2; ++i)
    for (int32_t j = 0; j < 5; ++j)
      cost[static_cast<std::size_t>(i + 2 * j)] = rowMajor[static_cast<std::size_t>(5 * i + j)];
  expectRectangularAgreement(cost, 2, 5, tally);
  expectShortcutsRan(tally, aimedAt);
}

// Blocks of more than one tile of rows (64) whose columns' second look
// skips tiles by their bounds: a large cost everywhere but on a shuffled
// diagonal, so that most tiles of most columns lie far above the column's
// minimum, with each case placing what a skipped or half-read tile must not
// hide: a zero of the other sign in a later tile than the first zero, ties
// at the minimum in several tiles, NaN in row 0 (the column is then done) or
// further down, infinities in the large cells, row minima that come only in
// the last columns (so that the bounds formed early are loose), and free
// tight rows in tiles after tiles whose rows are all taken.
TEST(RectangularAgreement, TilesSkippedByTheirBounds) {
  const std::vector<Shortcut> aimedAt = {Shortcut::setupTiles};
  ShortcutTally tally(aimedAt);
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    int32_t rows;
    int32_t columns;
    double large;
    double special;  // put into some large cells (0 for none)
    bool signedZeros;
    bool lateMinima;
    bool nanInRowZero;
  };
  const Case cases[] = {
      {"diagonal", 200, 200, 1e7, 0, false, false, false},
      {"signed zeros", 200, 200, 1e7, 0, true, false, false},
      {"late minima", 256, 256, 50, 0, false, true, false},
      {"NaN cells", 160, 160, 1e7, nan, false, false, false},
      {"NaN in row 0", 130, 130, 1e7, 0, false, false, true},
      {"infinite cells", 160, 160, 1e7, inf, true, false, false},
      {"-infinite cells", 150, 150, 1e7, -inf, false, false, false},
      {"tall", 300, 90, 1e7, 0, true, true, false},
      {"wide", 130, 400, 1e7, 0, true, false, false},
  };
  std::mt19937 random(8675309u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t n = std::max(c.rows, c.columns);
    std::vector<int32_t> partner(static_cast<std::size_t>(n));
    for (int32_t k = 0; k < n; ++k) partner[static_cast<std::size_t>(k)] = k;
    std::shuffle(partner.begin(), partner.end(), random);
    std::uniform_int_distribution<int> small(0, 9);
    std::uniform_int_distribution<int> oneIn(0, 40);
    std::vector<double> cost(static_cast<std::size_t>(c.rows) * static_cast<std::size_t>(c.columns));
    for (int32_t j = 0; j < c.columns; ++j)
      for (int32_t i = 0; i < c.rows; ++i) {
        double x = c.large + small(random);
        if (c.special != 0 && oneIn(random) == 0) x = c.special;
        // Every row has a cheap cell at its partner column, and some rows a
        // second one in another tile of the same column.
        if (partner[static_cast<std::size_t>(i)] == j ||
            (i % 97 == 5 && partner[static_cast<std::size_t>(i)] % 3 == j % 3))
          x = small(random);
        if (c.signedZeros && i % 70 == 3) x = (j % 2 == 0) ? -0.0 : 0.0;
        if (c.lateMinima && j == c.columns - 1 - i % 7) x = -1.0 * small(random);
        if (c.nanInRowZero && i == 0 && j % 5 == 0) x = nan;
        cost[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(c.rows)] = x;
      }
    expectRectangularAgreement(cost, c.rows, c.columns, tally);
    if (::testing::Test::HasFatalFailure()) return;
  }
  expectShortcutsRan(tally, aimedAt);
}

}  // namespace
