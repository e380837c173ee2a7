// squareAssignment against the plain method (assignment/plainMethod.cpp),
// bit for bit: rowMate, columnMate and the total, on many random matrices of
// every kind, for every copy of the solver's passes that this processor runs,
// each with no shortcut, with every shortcut, and with each shortcut the test
// aims at on its own; each test asserts that those shortcuts ran.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "agreementCases.h"
#include "agreementChecks.h"
#include "assignmentTestSupport.h"
#include "costKinds.h"
#include "search/wholeNumbers.h"
#include "solverRuns.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

enum class Kind {
  uniform,         // reals in [0, 1)
  signedReals,     // reals in [-50, 50)
  fewValues,       // whole numbers 0 to 3: ties everywhere
  integers,        // whole numbers 0 to 99
  userShaped,      // sums of two lengths, a few small counts per row, padding
  withInfinities,  // reals with +inf cells (and sometimes -inf)
  withNaN,         // reals with NaN, +inf and -inf cells
  zeros,           // +0.0 and -0.0 among small whole numbers
  huge,            // magnitudes near the top of the double range
};

const char* nameOf(Kind kind) {
  const char* names[] = {"uniform",        "signedReals", "fewValues", "integers", "userShaped",
                         "withInfinities", "withNaN",     "zeros",     "huge"};
  return names[static_cast<int>(kind)];
}

CostMatrix randomMatrix(Kind kind, int32_t n, std::mt19937& random) {
  const auto size = static_cast<std::size_t>(n);
  // Now and then rows longer than n, whose extra entries must be ignored.
  const std::size_t width = std::uniform_int_distribution<int>(0, 9)(random) == 0 ? size + 3 : size;
  CostMatrix cost(size, std::vector<double>(width, 12345.0));
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> percent(0, 99);
  const int special = std::uniform_int_distribution<int>(1, 30)(random);  // share of special cells, in percent
  std::vector<double> lengths(size);
  for (double& l : lengths) l = std::uniform_int_distribution<int>(90, 360)(random);
  const std::size_t realColumns = size - size / 10;

  for (std::size_t i = 0; i < size; ++i)
    for (std::size_t j = 0; j < size; ++j) {
      double& c = cost[i][j];
      switch (kind) {
        case Kind::uniform:
          c = unit(random);
          break;
        case Kind::signedReals:
          c = unit(random) * 100.0 - 50.0;
          break;
        case Kind::fewValues:
          c = std::uniform_int_distribution<int>(0, 3)(random);
          break;
        case Kind::integers:
          c = std::uniform_int_distribution<int>(0, 99)(random);
          break;
        case Kind::userShaped:
          c = j < realColumns ? lengths[i] + lengths[(j * 7 + 3) % size] : 1e8;
          if (j < realColumns && percent(random) < 3) c = std::uniform_int_distribution<int>(0, 40)(random);
          break;
        case Kind::withInfinities:
          c = percent(random) < special ? (percent(random) < 90 ? inf : -inf) : unit(random) * 10.0;
          break;
        case Kind::withNaN: {
          const int p = percent(random);
          c = p < special / 3 ? nan : p < 2 * special / 3 ? inf : p < special ? -inf : unit(random) * 10.0 - 5.0;
          break;
        }
        case Kind::zeros: {
          const int p = percent(random);
          c = p < 30 ? 0.0 : p < 60 ? -0.0 : std::uniform_int_distribution<int>(1, 3)(random);
          break;
        }
        case Kind::huge:
          c = (unit(random) * 2.0 - 1.0) * 1.7e308;
          if (percent(random) < 5) c = std::numeric_limits<double>::denorm_min();
          break;
      }
    }
  return cost;
}

// The tie levels' looks for an unpaired column on both sides of their
// delay: with tieLevels on, some looks were put off after looks that found
// none, and some searches ended on a level whose first look was put off.
void expectTieLooksPutOff(const ShortcutTally& tally) {
  if (agreementTablesCut()) return;
  for (std::size_t c = 0; c < tally.configurations.size(); ++c) {
    if (!tally.configurations[c].shortcuts.has(Shortcut::tieLevels)) continue;
    EXPECT_GT(tally.counters[c].tieLooksPutOff, 0) << tally.configurations[c].name;
    EXPECT_GT(tally.counters[c].tieLevelsAfterPutOff, 0) << tally.configurations[c].name;
  }
}

const Kind allKinds[] = {Kind::uniform,        Kind::signedReals, Kind::fewValues, Kind::integers, Kind::userShaped,
                         Kind::withInfinities, Kind::withNaN,     Kind::zeros,     Kind::huge};

TEST(SolverAgreement, PlainCopyAlwaysRuns) {
  EXPECT_TRUE(instructionSetRuns(InstructionSet::plain));
  std::cout << "copies run here:";
  for (const SolverCopy& copy : solverCopiesToTest()) std::cout << " " << copy.name;
  std::cout << "\n";
}

// Every size from 1 to 40 (whole blocks of eight and sixteen columns and every
// remainder), each kind, several matrices.
TEST(SolverAgreement, SmallMatricesOfEveryKind) {
  const std::vector<Shortcut> aimedAt = {Shortcut::settledCostsAside, Shortcut::idleRelaxations, Shortcut::tieLevels};
  ShortcutTally tally(aimedAt);
  std::mt19937 random(8675309u);
  for (const Kind kind : allKinds)
    for (int32_t n = 1; n <= 40; ++n)
      for (int trial = 0; trial < 6; ++trial) {
        SCOPED_TRACE(std::string(nameOf(kind)) + ", n = " + std::to_string(n) + ", trial " + std::to_string(trial));
        expectSquareAgreement(randomMatrix(kind, n, random), tally);
        if (HasFatalFailure()) return;
      }
  expectShortcutsRan(tally, aimedAt);
}

// Sizes past the 64 columns from which the counts of settled columns per
// eight are kept off the stack, and past the four tiles of 64 columns from
// which relaxations step over tiles.
TEST(SolverAgreement, LargerMatricesOfEveryKind) {
  const std::vector<Shortcut> aimedAt = {Shortcut::settledBlocks, Shortcut::settledCostsAside, Shortcut::tieLevels,
                                         Shortcut::tieRecords, Shortcut::columnTiles};
  ShortcutTally tally(aimedAt);
  std::mt19937 random(4242u);
  const int32_t sizes[] = {63, 64, 65, 100, 129, 250};
  AgreementCases cases;
  for (const Kind kind : allKinds)
    for (const int32_t n : sizes) {
      SCOPED_TRACE(std::string(nameOf(kind)) + ", n = " + std::to_string(n));
      const CostMatrix cost = randomMatrix(kind, n, random);
      if (!cases.solveNext()) continue;
      expectSquareAgreement(cost, tally);
      if (HasFatalFailure()) return;
    }
  expectShortcutsRan(tally, aimedAt);
}

// Matrices where whole rows or columns are infinite or NaN, so that path
// costs start as NaN or stay at +infinity for a whole search.
TEST(SolverAgreement, RowsAndColumnsOfSpecialValues) {
  const std::vector<Shortcut> aimedAt = {Shortcut::idleRelaxations};
  ShortcutTally tally(aimedAt);
  std::mt19937 random(1234u);
  const double specials[] = {inf, -inf, nan};
  for (const double special : specials)
    for (int32_t n = 1; n <= 24; ++n)
      for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE("special " + std::to_string(special) + ", n = " + std::to_string(n));
        CostMatrix cost = randomMatrix(Kind::integers, n, random);
        const auto line = static_cast<std::size_t>(std::uniform_int_distribution<int32_t>(0, n - 1)(random));
        if (trial % 2 == 0)
          for (auto& c : cost[line]) c = special;
        else
          for (auto& row : cost) row[line] = special;
        expectSquareAgreement(cost, tally);
        if (HasFatalFailure()) return;
      }
  expectShortcutsRan(tally, aimedAt);
}

// The tie levels are taken for whole numbers up to 2^48 in magnitude and
// for nothing else: their bound is where the predicate switches.
TEST(SolverAgreement, TieLevelsTakeWholeNumbersUpToTheirBound) {
  const double limit = 281474976710656.0;  // 2^48
  struct Case {
    double x;
    bool taken;
  };
  const Case cases[] = {{0.0, true},          {-0.0, true},         {7.0, true},
                        {-7.0, true},         {limit, true},        {-limit, true},
                        {limit - 1.0, true},  {limit + 1.0, false}, {-limit - 1.0, false},
                        {limit + 2.0, false}, {0.5, false},         {-0.5, false},
                        {1e-300, false},      {inf, false},         {-inf, false},
                        {nan, false},         {1e8, true},          {4503599627370496.0, false}};
  for (const Case& c : cases) EXPECT_EQ(isSmallWholeNumber(c.x), c.taken) << c.x;
}

// The kinds aimed at the shortcuts: ties and the tie levels on both sides
// of their limit, signed zeros, the greedy tolerance, padding costs, and NaN
// and infinities in single cells, whole rows or columns and everywhere; sizes
// below and above the 64 columns from which the searches keep their counts
// off the stack.
TEST(SolverAgreement, KindsAimedAtTheShortcuts) {
  const std::vector<Shortcut> aimedAt = {Shortcut::settledBlocks,   Shortcut::settledCostsAside,
                                         Shortcut::idleRelaxations, Shortcut::tieLevels,
                                         Shortcut::tieRecords,      Shortcut::columnTiles};
  ShortcutTally tally(aimedAt);
  std::mt19937 random(2718u);
  AgreementCases cases;
  for (const costkinds::Kind kind : costkinds::allKinds())
    for (const int32_t n : {2, 3, 7, 33, 64, 65, 100, 130, 257})
      for (int trial = 0; trial < (n < 100 ? 3 : 1); ++trial) {
        SCOPED_TRACE(costkinds::nameOf(kind) + ", n = " + std::to_string(n) + ", trial " + std::to_string(trial));
        const std::vector<double> cost = costkinds::drawCosts(kind, n, n, random);
        if (!cases.solveNext()) continue;
        expectSquareAgreement(costkinds::asRows(cost, n, trial == 1), tally);
        if (HasFatalFailure()) return;
      }
  expectShortcutsRan(tally, aimedAt);
  expectTieLooksPutOff(tally);
}

// Whole numbers where nine in ten zeros are -0.0 (but row 0 and column 0,
// which keep every potential at +0.0): long searches on a level of zero
// whose path cost is -0.0 as often as +0.0, through records of rows with
// many zeros.  A record on a level of -0.0 takes its path costs from the
// costs; on any other level from the level alone.
TEST(SolverAgreement, TieRecordsOnLevelsOfSignedZero) {
  const std::vector<Shortcut> aimedAt = {Shortcut::tieLevels, Shortcut::tieRecords};
  ShortcutTally tally(aimedAt);
  std::mt19937 random(9001u);
  for (const int32_t n : {70, 130, 200})
    for (const int percentZero : {10, 30}) {
      SCOPED_TRACE("n = " + std::to_string(n) + ", " + std::to_string(percentZero) + " % zeros");
      CostMatrix cost(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n)));
      std::uniform_int_distribution<int> percent(0, 99);
      std::uniform_int_distribution<int> value(1, 3);
      for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j) {
          double& c = cost[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
          if (i == 0 || j == 0)
            c = 0.0;
          else if (percent(random) < percentZero)
            c = percent(random) < 90 ? -0.0 : 0.0;
          else
            c = value(random);
        }
      expectSquareAgreement(cost, tally);
      if (HasFatalFailure()) return;
    }
  expectShortcutsRan(tally, aimedAt);
  for (std::size_t c = 0; c < tally.configurations.size(); ++c) {
    if (tally.configurations[c].shortcuts.has(Shortcut::tieRecords)) {
      EXPECT_GT(tally.counters[c].recordsAtMinusZero, 0) << tally.configurations[c].name;
    }
  }
}

// Long searches through rows of one large cost, where relaxations step over
// tiles of columns: whole numbers and not, with NaN and infinities in a cell
// or a row, sizes around multiples of the tiles.
TEST(SolverAgreement, ContestedEvaluationMatrices) {
  const std::vector<Shortcut> aimedAt = {Shortcut::columnTiles, Shortcut::tieRecords, Shortcut::settledBlocks};
  ShortcutTally tally(aimedAt);
  std::mt19937 random(31337u);
  struct Case {
    int32_t references, estimates;
    double fraction;
    double special;
    int where;
  };
  const Case cases[] = {{150, 150, 0.0, 0.0, 0},  {200, 121, 0.0, 0.0, 0}, {128, 192, 0.5, 0.0, 0},
                        {300, 340, 0.0, 0.0, 0},  {170, 140, 0.0, nan, 1}, {160, 161, 0.25, inf, 1},
                        {190, 150, 0.0, -inf, 1}, {140, 150, 0.0, inf, 2}, {150, 140, 0.0, nan, 2},
                        {257, 200, 0.0, 0.0, 0},  {100, 420, 0.0, 0.0, 0}, {420, 100, 0.75, 0.0, 0}};
  AgreementCases solved;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.references) + " x " + std::to_string(c.estimates) + ", fraction " +
                 std::to_string(c.fraction) + ", special " + std::to_string(c.special) + " at " +
                 std::to_string(c.where));
    const CostMatrix cost =
        costkinds::contestedEvaluation(c.references, c.estimates, c.fraction, c.special, c.where, random);
    if (!solved.solveNext()) continue;
    expectSquareAgreement(cost, tally);
    if (HasFatalFailure()) return;
  }
  expectShortcutsRan(tally, aimedAt);
  expectTieLooksPutOff(tally);
}

}  // namespace
