#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "copyTargets.h"
#include "finiteSearches.h"
#include "keyPasses.h"
#include "lanes.h"
#include "paddingCost.h"
#include "search/selection.h"
#include "stopRequest.h"

// The passes of the searches of finite costs (finiteSearches.h),
// instantiated in each copy of the solver's passes (search/copyEntries.h).
//
// The method's searches on a tall matrix (M rows, N < M real columns, M - N
// padding columns of paddingCost) of finite costs, while each of them ends
// the simple way.
//
// The state.  Every real column is paired (checked), and every padding
// column has one potential vPad (the column minima give them one value, and
// these searches change no padding potential); the padding columns before
// firstFree are paired, the others are not (the greedy start pairs the first
// ones, and each search here ends on firstFree).
//
// A search from row s.  The real columns start at their keys
// (c_sk - u_s) - v_k, every padding column at g = (paddingCost - u_s) - vPad
// with no predecessor; the padding columns share one path cost and one
// predecessor until one of them is selected, since every relaxation gives
// them all ((paddingCost + m) - u_i) - vPad.  Until then the method is
// followed step by step: while an unsettled real column costs g or less
// (the lower index wins a tie), the cheapest is selected at its key m, and
// its row relaxes the real columns and the padding columns.  Then the method
// selects the padding columns at g in index order, each relaxing its row i:
// the real columns get ((c_ik + g) - u_i) - v_k, the padding columns
// ((paddingCost + g) - u_i) - vPad; a real column that comes to g or below
// is selected next, as before.
// If no relaxation from then on takes the padding columns' path cost below
// g (the padding rule below; for a real column's row it is computed, and a
// search where it would is not run here), the method ends at firstFree, the
// first unpaired padding column, with d = g: the padding columns settled
// have delta 0, the real ones m - d, the start row gets d, and the flip
// follows the predecessors from firstFree, whose predecessor is the padding
// columns' one (a padding column on the path has that one too).  A search
// that cannot be shown to keep to that (a row fails the padding rule, a
// quantity leaves the range below, a real column's row would lower g after a
// padding column was selected) stops these searches before it changes
// anything, and the state is handed on as it is.
//
// The padding rule.  Let grid = 2^-26, the spacing of the doubles in
// [2^26, 2^27), where paddingCost and vPad lie (vPad is checked).  While
// |u_s|, |m|, |u_i| and |g| are at most 2^23 (checked), paddingCost - u_s,
// paddingCost + m and (paddingCost + m) - u_i lie in that range, so
// fl(paddingCost - u_s) and fl(fl(paddingCost + m) - u_i) are multiples of
// grid, and their differences with vPad are exact (Sterbenz): g is always a
// multiple of grid.  For a padding row i with |u_i| <= 2^23: paddingCost + g
// is exact, (paddingCost + g) - u_i = g + (paddingCost - u_i) rounds to
// g + a_i with a_i = fl(paddingCost - u_i), since adding the multiple g of
// the spacing commutes with rounding to nearest unless paddingCost - u_i
// lies halfway between two multiples (a tie, which the rule excludes), and
// the last difference is exact again.  So its relaxation gives the padding
// columns exactly g + (a_i - vPad), below g exactly when a_i < vPad.  Rows
// with |u_i| <= 2^23, a_i >= vPad and no tie are "safe"; a search runs here
// only while every padding row is safe, which is checked whenever a row comes
// to a padding column (a row on a padding column keeps its potential here:
// its column's delta is 0).
//
// The watched rows.  Among the padding columns' relaxations only those that
// bring a real column to g or below decide anything: a path cost above g is
// never selected (the search ends at g), and a later relaxation that does
// bring it down is taken whatever the column then holds.  For a padding row
// i let b_i = min_k r_ik - 2^-48 (max_k |c_ik| + |u_i| + vMax), with
// r_ik = (c_ik - u_i) - v_k computed at some moment (when the row came, at a
// rebuild, or when it is looked at), and vMax >= every |v_k| from then on
// (checked).  Three roundings in the relaxation and two in r_ik, each at
// most 2^-53 of magnitudes at most |c_ik| + |g| + |u_i| + |v_k|, give
//   ((c_ik + g) - u_i) - v_k - g >= b_i - rho - 2^-51 |g|,
// where rho bounds the total by which real potentials rose since then (a
// rise of v_k lowers the reduced costs to k by as much, a fall only raises
// them; rho is added up, one search's largest rise at a time, rounded up,
// and the bounds are compared as b_i + rho at that moment).  A row with
// b_i > tau is not watched; each search checks that rho + 2^-51 |g| <= tau,
// so those rows bring no real column to g or below and are passed over.  The
// watched ones are kept in index order and relaxed in that order, exactly as
// the method relaxes them; the bound of each row looked at is taken again,
// and the row leaves the list when that clears tau.
//
// The near columns.  The same test, made per column with the row's slack
// (fl(fl(r_ik - S_i) + rho) > tau, S_i = 2^-48 (max_k |c_ik| + |u_i| + vMax)),
// says which real columns a row relaxed at the level g may bring to g or
// below: the argument above uses only the form of that relaxation,
// ((c_ik + g) - u_i) - v_k, so it holds for the row of a real column settled
// at exactly g as for a padding row.  A row is watched exactly when one of
// its columns is near, since the test's left side is monotone in r_ik
// (rounding is monotone) and the row's test is that of its least r_ik.  The
// near columns of a row, as bits (k; at most 64 real columns), once taken
// hold for as long as its potential stays as it was and until the next
// rebuild (which starts rho and vMax again); a search forgets those of the
// rows whose potential it moves.  A row relaxed at the level whose near
// columns are known relaxes only those that are unsettled, exactly as the
// method relaxes them; its other columns stay above g, and a path cost above
// g is never read (the search ends at g, and a later relaxation that brings
// the column to g or below is taken whatever the column then holds).  So the
// searches keep, as bits, the unsettled real columns whose path cost is at
// or below g (g only falls: the set is pruned as it is read), and select the
// cheapest of those, lowest index among equals, which is the method's
// choice while no padding column costs less than g.

namespace tallfinite {

using namespace lanes;

using searching::addLanes;
using searching::Cheapest;
using searching::CheapestLanes;
using searching::noColumn;
using searching::noColumns;
using searching::offerLanes;
using tallkeys::notAKey;
using tallkeys::relaxKeys;
using tallkeys::relaxKeysAtOrBelow;
using tallkeys::startKeys;
using tallkeys::startKeysAtOrBelow;

inline constexpr double grid = 1.4901161193847656e-08;       // 2^-26
inline constexpr double withinRange = 8388608.0;             // 2^23
inline constexpr double rangeLow = 67108864.0;               // 2^26
inline constexpr double rangeHigh = 134217728.0;             // 2^27
inline constexpr double boundSlack = 3.552713678800501e-15;  // 2^-48
inline constexpr double levelSlack = 4.440892098500626e-16;  // 2^-51
inline constexpr double infinity = std::numeric_limits<double>::infinity();

inline constexpr std::size_t runCapacity = 4096;
inline constexpr int32_t mostPotentials = 4;

inline bool inRange(double x) { return std::fabs(x) <= withinRange; }

// One search as the method makes it while the padding columns have more
// than one potential (at most mostPotentials): the padding columns of one
// potential share one path cost and one predecessor (the argument of the
// grouped searches, tallSolver.cpp) and are selected in index order, the
// groups by their least (path cost, front); every row is relaxed in full.
// Returns the end column with every potential and mate updated as the
// method updates them, or -1, having changed nothing, when there are more
// potentials or more settled ranges than kept.
template <int L>
COPY_INLINE int32_t searchByGroups(const TallProblem& problem, int32_t s, FiniteTallStorage& storage, double& rise,
                                     double& vLargest, int32_t& settledReal) {
  const int32_t n = problem.rows;
  const int32_t columns = problem.columns;
  const double* block = problem.rowMajor;
  double* u = problem.rowPotential;
  double* v = problem.columnPotential;
  int32_t* rowMate = problem.rowMate;
  int32_t* columnMate = problem.columnMate;
  double* key = storage.key.data();
  int32_t* predecessor = storage.predecessor.data();
  double* settledCost = storage.settledCost.data();
  int32_t* settledColumn = storage.settledColumn.data();
  uint8_t* groupOf = storage.groupOf.data() - columns;
  std::vector<FiniteTallStorage::Run>& runs = storage.runs;
  auto rowOf = [&](int32_t i) COPY_LAMBDA { return block + static_cast<std::ptrdiff_t>(i) * columns; };

  struct Group {
    double value;
    double cost;
    int32_t predecessor;
    int32_t front;
  };
  Group groups[mostPotentials];
  int32_t count = 0;
  for (int32_t k = columns; k < n; ++k) {
    int32_t g = 0;
    while (g < count && !(groups[g].value == v[k])) ++g;
    if (g == count) {
      if (count == mostPotentials) return -1;
      groups[count++].value = v[k];
    }
    groupOf[k] = static_cast<uint8_t>(g);
  }
  auto nextMember = [&](int32_t g, int32_t from) COPY_LAMBDA {
    while (from < n && groupOf[from] != g) ++from;
    return from;
  };
  const double us = u[s];
  Cheapest best = startKeys<L>(rowOf(s), us, v, key, predecessor, columns);
  const double x0 = paddingCost - us;
  for (int32_t g = 0; g < count; ++g) {
    groups[g].cost = x0 - groups[g].value;
    groups[g].predecessor = -1;
    groups[g].front = nextMember(g, columns);
  }
  runs.clear();
  int32_t settledCount = 0;
  int32_t endColumn = -1;
  double d = 0.0;
  for (;;) {
    int32_t cheapest = -1;
    for (int32_t g = 0; g < count; ++g) {
      if (groups[g].front >= n) continue;
      if (cheapest < 0 || groups[cheapest].cost > groups[g].cost ||
          (groups[cheapest].cost == groups[g].cost && groups[g].front < groups[cheapest].front))
        cheapest = g;
    }
    if (best.index >= 0 && (cheapest < 0 || !(best.value > groups[cheapest].cost))) {
      // A real column (the lower index wins a tie).
      const int32_t j = best.index;
      const double m = best.value;
      key[j] = notAKey;
      settledColumn[settledCount] = j;
      settledCost[settledCount] = m;
      ++settledCount;
      if (columnMate[j] == -1) {
        endColumn = j;
        d = m;
        break;
      }
      const int32_t i = columnMate[j];
      best = relaxKeys<L>(rowOf(i), m, u[i], v, key, predecessor, j, columns);
      const double x = (paddingCost + m) - u[i];
      for (int32_t g = 0; g < count; ++g) {
        const double t = x - groups[g].value;
        if (groups[g].front < n && groups[g].cost > t) {
          groups[g].cost = t;
          groups[g].predecessor = j;
        }
      }
      continue;
    }
    Group& group = groups[cheapest];
    const int32_t k = group.front;
    const double level = group.cost;
    if (!runs.empty() && runs.back().group == cheapest && runs.back().cost == level &&
        runs.back().predecessor == group.predecessor && nextMember(cheapest, runs.back().to + 1) == k) {
      runs.back().to = k;
    } else {
      if (runs.size() == runs.capacity()) return -1;
      runs.push_back({cheapest, k, k, level, group.predecessor});
    }
    group.front = nextMember(cheapest, k + 1);
    if (columnMate[k] == -1) {
      endColumn = k;
      d = level;
      break;
    }
    const int32_t i = columnMate[k];
    best = relaxKeys<L>(rowOf(i), level, u[i], v, key, predecessor, k, columns);
    const double x = (paddingCost + level) - u[i];
    for (int32_t g = 0; g < count; ++g) {
      const double t = x - groups[g].value;
      if (groups[g].front < n && groups[g].cost > t) {
        groups[g].cost = t;
        groups[g].predecessor = k;
      }
    }
  }

  // The potentials (mates before the flip), as the method updates them.
  for (int32_t q = 0; q < settledCount; ++q) {
    const int32_t k = settledColumn[q];
    if (k == endColumn) continue;
    const double before = v[k];
    const double delta = settledCost[q] - d;
    v[k] = v[k] + delta;
    u[columnMate[k]] = u[columnMate[k]] - delta;
    if (v[k] > before) {
      const double up = std::nextafter(v[k] - before, infinity);
      rise = up > rise ? up : rise;
    }
    const double magnitude = v[k] < 0.0 ? -v[k] : v[k];
    vLargest = magnitude > vLargest ? magnitude : vLargest;
  }
  // The flip reads each padding column's predecessor from its range, with
  // the groups as the search saw them: the path first.
  auto paddingPredecessor = [&](int32_t k) COPY_LAMBDA {
    for (const FiniteTallStorage::Run& run : runs)
      if (run.group == groupOf[k] && run.from <= k && k <= run.to) return run.predecessor;
    return -1;  // not reached: every settled padding column lies in a range
  };
  for (const FiniteTallStorage::Run& run : runs) {
    const double delta = run.cost - d;
    if (delta == 0.0) continue;  // leaves every potential of the range as a number
    for (int32_t k = run.from; k <= run.to; ++k) {
      if (groupOf[k] != run.group || k == endColumn) continue;
      v[k] = v[k] + delta;
      u[columnMate[k]] = u[columnMate[k]] - delta;
    }
  }
  u[s] = u[s] + d;
  int32_t j = endColumn;
  for (;;) {
    const int32_t p = j < columns ? predecessor[j] : paddingPredecessor(j);
    if (p < 0) break;
    columnMate[j] = columnMate[p];
    rowMate[columnMate[j]] = j;
    j = p;
  }
  columnMate[j] = s;
  rowMate[s] = j;
  settledReal = settledCount;
  return endColumn;
}

// OneWord: at most 64 real columns, each set of them one word.
template <int L, bool OneWord>
COPY_INLINE int32_t finiteSearchesIn(const TallProblem& problem, int32_t pairedCount, FiniteTallStorage& storage,
                                       TallCounters* counters, const StopRequest& stop) {
  const int32_t n = problem.rows;
  const int32_t columns = problem.columns;
  const double* block = problem.rowMajor;
  double* u = problem.rowPotential;
  double* v = problem.columnPotential;
  int32_t* rowMate = problem.rowMate;
  int32_t* columnMate = problem.columnMate;
  double* key = storage.key.data();
  int32_t* predecessor = storage.predecessor.data();
  double* settledCost = storage.settledCost.data();
  int32_t* settledColumn = storage.settledColumn.data();
  std::vector<int32_t>& watched = storage.watched;
  const double* rowLargest = storage.rowLargest.data();
  // Sets of real columns as bits: column k at bit k % 64 of word k / 64.
  const int32_t words = OneWord ? 1 : (columns + 63) >> 6;
  uint64_t* nearBits = storage.nearBits.data();  // words per row
  uint8_t* nearKnown = storage.nearKnown.data();
  uint64_t* pending = storage.pending.data();
  uint64_t* unsettled = storage.unsettled.data();
  auto nearOf = [&](int32_t i) COPY_LAMBDA { return nearBits + static_cast<std::ptrdiff_t>(i) * words; };
  auto rowOf = [&](int32_t i) COPY_LAMBDA { return block + static_cast<std::ptrdiff_t>(i) * columns; };

  for (int32_t k = 0; k < columns; ++k)
    if (columnMate[k] == -1) return pairedCount;
  const double vPad = v[columns];
  if (!(vPad >= rangeLow && vPad < rangeHigh)) return pairedCount;
  if (!storage.costsRead) {
    // Every cost finite, and each row's largest magnitude (a NaN fails the
    // test, and an infinity is larger than every finite magnitude).
    storage.costsRead = true;
    double largestOfAll = 0.0;
    for (int32_t i = 0; i < n; ++i) {
      double rowMost = 0.0;
      const double* r = rowOf(i);
      for (int32_t k = 0; k < columns; ++k) {
        const double magnitude = r[k] < 0.0 ? -r[k] : r[k];
        rowMost = magnitude > rowMost ? magnitude : rowMost;
        rowMost = magnitude == magnitude ? rowMost : infinity;
      }
      storage.rowLargest[static_cast<std::size_t>(i)] = rowMost;
      largestOfAll = rowMost > largestOfAll ? rowMost : largestOfAll;
    }
    storage.finite = largestOfAll < infinity;
    storage.largest = largestOfAll;
  }
  if (!storage.finite) return pairedCount;
  const double largest = storage.largest;
  // |g| is checked against levelLimit, so that rho <= tau / 2 keeps every
  // row that is not watched passed over.
  const double levelLimit = std::fmin(withinRange, 4.0 * largest + 4.0);
  const double tau = 2.0 * levelSlack * levelLimit;

  int32_t firstFree = columns;
  while (firstFree < n && columnMate[firstFree] != -1) ++firstFree;

  double vLargest = 0.0;
  for (int32_t k = 0; k < columns; ++k) vLargest = std::fmax(vLargest, std::fabs(v[k]));
  double vMax = 0.0;
  double rho = 0.0;
  int32_t unsafe = 0;
  auto safe = [&](int32_t i) COPY_LAMBDA {
    const double ui = u[i];
    if (!inRange(ui)) return false;
    const double a = paddingCost - ui;
    // paddingCost - a is exact, and so is its difference with u_i, the
    // rounding error of a: a tie leaves exactly half the spacing.
    const double error = (paddingCost - a) - ui;
    return a >= vPad && std::fabs(error) != 0.5 * grid;
  };
  auto slackOf = [&](int32_t i) COPY_LAMBDA {
    const double ui = u[i];
    const double potential = ui < 0.0 ? -ui : ui;
    return boundSlack * ((rowLargest[i] + potential) + vMax);
  };
  // A row's near columns (costs r), once taken, hold while its potential
  // stays as it was and until the next rebuild (which starts rho and vMax
  // again).  Returns whether it is watched.
  auto takeNear = [&](int32_t i, const double* r) COPY_LAMBDA {
    nearKnown[i] = 1;
    return tallkeys::nearColumns<L>(r, u[i], v, columns, slackOf(i), rho, tau, nearOf(i));
  };
  // Row i's near columns taken again (the others stay far); returns whether
  // it is still watched.
  auto nearAgain = [&](int32_t i, const double* r) COPY_LAMBDA {
    const double ui = u[i];
    const double slack = slackOf(i);
    uint64_t* bits = nearOf(i);
    uint64_t any = 0;
    for (int32_t w = 0; w < words; ++w) {
      uint64_t now = 0;
      for (uint64_t left = bits[w]; left != 0; left &= left - 1) {
        const int32_t b = __builtin_ctzll(left);
        const int32_t k = w * 64 + b;
        const double t = (r[k] - ui) - v[k];
        if (!(((t - slack) + rho) > tau)) now |= uint64_t{1} << b;
      }
      bits[w] = now;
      any |= now;
    }
    return any != 0;
  };
  auto anyNear = [&](int32_t i) COPY_LAMBDA {
    const uint64_t* bits = nearOf(i);
    uint64_t any = 0;
    for (int32_t w = 0; w < words; ++w) any |= bits[w];
    return any != 0;
  };
  auto anyNearUnsettled = [&](int32_t i) COPY_LAMBDA {
    const uint64_t* bits = nearOf(i);
    uint64_t any = 0;
    for (int32_t w = 0; w < words; ++w) any |= bits[w] & unsettled[w];
    return any != 0;
  };
  auto rebuild = [&]() COPY_LAMBDA {
    rho = 0.0;
    vMax = 2.0 * vLargest + largest + 1.0;
    watched.clear();
    std::fill(nearKnown, nearKnown + n, uint8_t{0});
    unsafe = 0;
    for (int32_t p = columns; p < firstFree; ++p) {
      const int32_t i = columnMate[p];
      if (!safe(i)) ++unsafe;
      if (takeNear(i, rowOf(i))) watched.push_back(p);
    }
    if (counters) ++counters->finiteRebuilds;
  };
  rebuild();
  int64_t looked = 0;
  int64_t nearOnly = 0;

  int32_t startRow = 0;
  int64_t workSinceOffer = 0;
  int64_t lastWork = 0;
  bool byGroupsNext = false;  // the padding columns have more than one potential
  int64_t byGroupsSearches = 0;
  const int32_t firstPaired = pairedCount;
  while (pairedCount < n) {
    offerToStop(stop, workSinceOffer, lastWork);
    while (rowMate[startRow] != -1) ++startRow;
    const int32_t s = startRow;
    const double us = u[s];
    if (!inRange(us)) break;
    double g = (paddingCost - us) - vPad;
    if (!(std::fabs(g) <= levelLimit)) break;
    bool byGroups = byGroupsNext || unsafe > 0;
    if (!byGroups && (!(vLargest <= vMax) || !(rho <= 0.5 * tau))) {
      rebuild();
      byGroups = unsafe > 0;
    }
    if (!byGroups) {
      // pending: bit k for every unsettled real column whose key may be at
      // or below g (every one that is; g only falls).
      for (int32_t w = 0; w < words; ++w) {
        pending[w] = 0;
        const int32_t left = columns - w * 64;
        unsettled[w] = left >= 64 ? ~uint64_t{0} : (uint64_t{1} << left) - 1;  // the real columns unsettled
      }
      startKeysAtOrBelow<L>(rowOf(s), us, v, key, predecessor, columns, g, pending);
      int32_t paddingPredecessor = -1;
      int32_t settledCount = 0;
      bool walking = false;  // a padding column was selected
      bool runs = true;
      bool fallsBelow = false;
      std::size_t keep = 0;
      std::size_t at = 0;
      // The relaxation through row i at level m == g of its near columns
      // that are unsettled, as the method relaxes them; the row's other
      // columns stay above g (the watched rows' argument, which holds for
      // any row relaxed at the level), and a path cost above g is never
      // read.
      auto relaxNear = [&](int32_t i, const double* r, double m, int32_t through) COPY_LAMBDA {
        const double ui = u[i];
        const uint64_t* bits = nearOf(i);
        for (int32_t w = 0; w < words; ++w)
          for (uint64_t open = bits[w] & unsettled[w]; open != 0; open &= open - 1) {
            const int32_t k = w * 64 + __builtin_ctzll(open);
            const double t = ((r[k] + m) - ui) - v[k];
            if (key[k] > t) {
              key[k] = t;
              predecessor[k] = through;
            }
            if (!(key[k] > g)) tallkeys::addBit(pending, k);
          }
        ++nearOnly;
      };
      for (;;) {
        // The cheapest unsettled real column at or below g (lowest index
        // among equals), as the method's scan finds it there.
        Cheapest best = noColumn;
        for (int32_t w = 0; w < words; ++w)
          for (uint64_t left = pending[w]; left != 0; left &= left - 1) {
            const int32_t b = __builtin_ctzll(left);
            const int32_t k = w * 64 + b;
            if (key[k] > g) {
              pending[w] &= ~(uint64_t{1} << b);
              continue;
            }
            searching::offerColumn(best, key[k], k);
          }
        if (best.index >= 0) {
          const int32_t j = best.index;
          const double m = best.value;
          const int32_t i = columnMate[j];
          const double ui = u[i];
          if (!inRange(m) || !inRange(ui)) {
            runs = false;
            break;
          }
          const double t = ((paddingCost + m) - ui) - vPad;
          if (g > t) {
            if (walking) {
              runs = false;  // the padding columns would fall below g
              fallsBelow = true;
              break;
            }
            g = t;
            paddingPredecessor = j;
            if (!(std::fabs(g) <= levelLimit)) {
              runs = false;
              break;
            }
          }
          key[j] = notAKey;
          pending[j >> 6] &= ~(uint64_t{1} << (j & 63));
          unsettled[j >> 6] &= ~(uint64_t{1} << (j & 63));
          settledColumn[settledCount] = j;
          settledCost[settledCount] = m;
          ++settledCount;
          const double* r = rowOf(i);
          if (m == g && nearKnown[i]) {
            relaxNear(i, r, m, j);
          } else {
            relaxKeysAtOrBelow<L>(r, m, ui, v, key, predecessor, j, columns, g, pending);
            if (m == g) takeNear(i, r);
          }
          continue;
        }
        // The padding level: the next watched padding column, all the others
        // before firstFree passed over.
        walking = true;
        if (at == watched.size() || settledCount == columns) break;
        const int32_t p = watched[at++];
        const int32_t i = columnMate[p];
        const double* r = rowOf(i);
        if (nearKnown[i] == 0) {
          ++looked;
          relaxKeysAtOrBelow<L>(r, g, u[i], v, key, predecessor, p, columns, g, pending);
          if (takeNear(i, r)) watched[keep++] = p;
          continue;
        }
        bool still = true;
        if (anyNearUnsettled(i)) {
          ++looked;
          relaxNear(i, r, g, p);
          still = nearAgain(i, r);
        } else {
          still = anyNear(i);
        }
        if (still) watched[keep++] = p;
      }
      for (; at < watched.size(); ++at) watched[keep++] = watched[at];
      watched.resize(keep);
      if (!runs) {
        if (!fallsBelow) break;
        byGroups = true;  // nothing changed yet: the search is made by groups
      }
      if (!byGroups) {
        // The search ends at firstFree with d = g.
        const double d = g;
        double rise = 0.0;
        for (int32_t q = 0; q < settledCount; ++q) {
          const int32_t k = settledColumn[q];
          const double before = v[k];
          v[k] = v[k] + (settledCost[q] - d);
          const int32_t i = columnMate[k];
          u[i] = u[i] - (settledCost[q] - d);
          if (settledCost[q] != d) nearKnown[i] = 0;
          if (v[k] > before) {
            const double up = std::nextafter(v[k] - before, infinity);
            rise = up > rise ? up : rise;
          }
          const double magnitude = v[k] < 0.0 ? -v[k] : v[k];
          vLargest = magnitude > vLargest ? magnitude : vLargest;
        }
        // rho is kept at or above the true rises: each step rounded up.
        if (rise > 0.0) rho = std::nextafter(rho + rise, infinity);
        u[s] = u[s] + d;
        nearKnown[s] = 0;
        const int32_t endColumn = firstFree;
        int32_t j = endColumn;
        for (;;) {
          const int32_t p = j < columns ? predecessor[j] : paddingPredecessor;
          if (p < 0) break;
          columnMate[j] = columnMate[p];
          rowMate[columnMate[j]] = j;
          // A padding column on the path takes another row, which must be safe;
          // the column is watched already (its row brought a real column down).
          if (j >= columns && j != endColumn && !safe(columnMate[j])) ++unsafe;
          j = p;
        }
        columnMate[j] = s;
        rowMate[s] = j;
        if (j >= columns && j != endColumn && !safe(s)) ++unsafe;
        ++pairedCount;
        lastWork = int64_t{columns} * (1 + settledCount + static_cast<int64_t>(at));
        if (counters) {
          ++counters->searches;
          ++counters->finiteSearches;
          counters->realSelections += settledCount;
        }
        while (firstFree < n && columnMate[firstFree] != -1) ++firstFree;
        const int32_t arrived = columnMate[endColumn];
        if (!safe(arrived)) ++unsafe;
        if (takeNear(arrived, rowOf(arrived))) watched.push_back(endColumn);
        continue;
      }
    }
    // The search by groups, as the method makes it; back to the searches
    // above once every padding column has one potential again.
    if (byGroupsSearches > 16 + (pairedCount - firstPaired) / 8) break;  // too many: the grouped searches pay
    double rise = 0.0;
    int32_t settledReal = 0;
    const int32_t endColumn = searchByGroups<L>(problem, s, storage, rise, vLargest, settledReal);
    if (endColumn < 0) break;
    ++byGroupsSearches;
    std::fill(nearKnown, nearKnown + n, uint8_t{0});  // row potentials moved
    if (rise > 0.0) rho = std::nextafter(rho + rise, infinity);
    ++pairedCount;
    lastWork = int64_t{n} * (1 + settledReal);
    if (counters) {
      ++counters->searches;
      ++counters->finiteSearches;
      ++counters->finiteByGroups;
      counters->realSelections += settledReal;
    }
    while (firstFree < n && columnMate[firstFree] != -1) ++firstFree;
    byGroupsNext = false;
    for (int32_t k = columns; k < n && !byGroupsNext; ++k) byGroupsNext = !(v[k] == vPad);
    if (!byGroupsNext) rebuild();
  }
  if (counters) {
    counters->finiteLooked += looked;
    counters->finiteNearOnly += nearOnly;
  }
  return pairedCount;
}

template <int L>
COPY_INLINE int32_t finiteSearches(const TallProblem& problem, int32_t pairedCount, FiniteTallStorage& storage,
                                     TallCounters* counters, const StopRequest& stop) {
  return problem.columns <= 64 ? finiteSearchesIn<L, true>(problem, pairedCount, storage, counters, stop)
                               : finiteSearchesIn<L, false>(problem, pairedCount, storage, counters, stop);
}

}  // namespace tallfinite
