#include "singleColumnSearches.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "paddingCost.h"

// The method's searches on an M x 1 matrix of finite costs, padded with
// M - 1 columns of paddingCost, while each of them ends the simple way.
//
// The state.  Column 0 is paired (the greedy start pairs it: its least
// reduced cost is tight).  Every padding column has one potential vPad (the
// column minima give them one value, and these searches change no padding
// potential); the padding columns before firstFree are paired, the others
// are not (the greedy start pairs the first ones, and each search here ends
// on firstFree).  c_i is row i's cost, u_i its potential, v0 column 0's.
//
// A search from row s.  Column 0 starts at key0 = (c_s - u_s) - v0 and every
// padding column at g = (paddingCost - u_s) - vPad, with no predecessor.
//   A. key0 <= g: the method selects column 0 (the lower index wins a tie)
//      at m = key0 and relaxes its row r: every padding column gets
//      t = ((paddingCost + m) - u_r) - vPad, taken when g > t (then with
//      predecessor column 0).  Then only padding columns are unsettled, at g.
//   B. key0 > g: the method selects the padding columns at g in index order,
//      each relaxing its row i: column 0 gets t0 = ((c_i + g) - u_i) - v0
//      (taken when key0 > t0), the padding columns ((paddingCost + g) - u_i)
//      - vPad.  When key0 comes to g or below, column 0 is selected next,
//      at m = key0, and relaxes its row r as in A.
// If no relaxation after the first padding selection takes a padding
// column's path cost below g (below: the padding rule), the method selects
// the padding columns at g in index order up to firstFree, the first
// unpaired one, and ends there with d = g: the padding columns settled have
// delta 0, column 0 (when settled) delta m - d, the start row gets d, and
// the path is s -> firstFree, or s -> 0 -> firstFree in A when column 0's
// relaxation took g.  A search that cannot be shown to keep to that (the
// padding rule fails for a row, column 0's row takes g lower in B, or a
// quantity leaves the range below) stops these searches before it changes
// anything, and the grouped searches take the state as it is.
//
// The padding rule.  Let grid = 2^-26, the spacing of the doubles in
// [2^26, 2^27), where paddingCost and vPad lie (vPad is checked).  While
// |u_s|, |m|, |u_r| and |g| are at most 2^23 (checked), paddingCost - u_s,
// paddingCost + m and paddingCost + m - u_r lie in that range, so
// fl(paddingCost - u_s) and fl(fl(paddingCost + m) - u_r) are multiples of
// grid, and their differences with vPad are exact (Sterbenz): g is always a
// multiple of grid.  For a padding row i with |u_i| <= 2^23: paddingCost + g
// is exact, (paddingCost + g) - u_i = g + (paddingCost - u_i) rounds to
// g + a_i with a_i = fl(paddingCost - u_i), since adding the multiple g of
// the spacing commutes with rounding to nearest unless paddingCost - u_i
// lies halfway between two multiples (a tie, which the rule excludes), and
// the last difference is exact again.  So its relaxation gives the padding
// columns exactly g + (a_i - vPad), below g exactly when a_i < vPad.  Rows
// with |u_i| <= 2^23, a_i >= vPad and no tie are "safe"; a search runs here
// only while every padding row is safe, which is checked when a row comes
// to a padding column (a row on a padding column keeps its potential here:
// its column's delta is 0, and no path here passes through it).
//
// The watched rows.  In B only relaxations that bring key0 to g or below
// decide anything: one above g is never selected (the search ends at g), and
// a later one that does is taken whatever key0 then holds.  For a padding
// row i let b_i = r_i - 2^-48 (|c_i| + |u_i| + vMax), r_i = (c_i - u_i) - v0
// computed at some moment (when the row came, at a rebuild, or when it is
// looked at), and vMax >= |v0| from then on (checked).  Three roundings in t0 and two in r_i, each at most 2^-53 of
// magnitudes at most |c_i| + |g| + |u_i| + |v0|, give
//   t0 - g >= b_i - rho - 2^-51 |g|,
// where rho is the total by which v0 rose since then (a rise lowers every
// reduced cost to column 0 by as much; a fall only raises them; rho is kept
// rounded up, and the bounds are compared as b_i + rho at that moment).  A
// row with b_i > tau is not watched; each search checks that
// rho + 2^-51 |g| <= tau, so those rows give t0 > g and are passed over.
// The watched ones are kept in index order, and B relaxes them in that
// order, exactly as the method does, up to the first that brings key0 to g
// or below; the bound of each row it looks at is taken again, and the row
// leaves the list when that clears tau (v0 falls as the searches go on).

namespace {

constexpr double grid = 1.4901161193847656e-08;       // 2^-26
constexpr double withinRange = 8388608.0;             // 2^23
constexpr double rangeLow = 67108864.0;               // 2^26
constexpr double rangeHigh = 134217728.0;             // 2^27
constexpr double boundSlack = 3.552713678800501e-15;  // 2^-48
constexpr double levelSlack = 4.440892098500626e-16;  // 2^-51
constexpr double infinity = std::numeric_limits<double>::infinity();

}  // namespace

SingleColumnStorage obtainSingleColumnStorage(int32_t rows) {
  SingleColumnStorage s;
  s.watched.reserve(static_cast<std::size_t>(rows));
  return s;
}

double singleColumnStorageBytes(double rows) { return rows * sizeof(int32_t); }

int32_t solveSingleColumn(const ExactTallProblem& problem, int32_t pairedCount, SingleColumnStorage& storage,
                          TallCounters* counters, const StopRequest& stop) {
  const int32_t n = problem.rows;
  const double* c = problem.cost;
  double* u = problem.rowPotential;
  double* v = problem.columnPotential;
  int32_t* rowMate = problem.rowMate;
  int32_t* columnMate = problem.columnMate;
  std::vector<int32_t>& watched = storage.watched;

  if (problem.columns != 1 || n < 2 || columnMate[0] == -1) return pairedCount;
  const double vPad = v[1];
  if (!(vPad >= rangeLow && vPad < rangeHigh)) return pairedCount;
  if (!storage.costsRead) {
    storage.costsRead = true;
    storage.finite = true;
    for (int32_t i = 0; i < n && storage.finite; ++i) {
      storage.finite = std::isfinite(c[i]);
      storage.largest = std::fmax(storage.largest, std::fabs(c[i]));
    }
  }
  if (!storage.finite) return pairedCount;
  const double largest = storage.largest;
  // |g| is checked against levelLimit, so that rho <= tau / 2 keeps every
  // row that is not watched passed over.
  const double levelLimit = std::fmin(withinRange, 4.0 * largest + 4.0);
  const double tau = 2.0 * levelSlack * levelLimit;

  int32_t firstFree = 1;
  while (firstFree < n && columnMate[firstFree] != -1) ++firstFree;

  double v0 = v[0];
  double vMax = 0.0;
  double rho = 0.0;
  int32_t unsafe = 0;
  auto safe = [&](int32_t i) {
    const double ui = u[i];
    if (!(std::fabs(ui) <= withinRange)) return false;
    const double a = paddingCost - ui;
    // paddingCost - a is exact, and so is its difference with u_i, the
    // rounding error of a: a tie leaves exactly half the spacing.
    const double error = (paddingCost - a) - ui;
    return a >= vPad && std::fabs(error) != 0.5 * grid;
  };
  auto boundOf = [&](int32_t i) {
    const double r = (c[i] - u[i]) - v0;
    return r - boundSlack * ((std::fabs(c[i]) + std::fabs(u[i])) + vMax);
  };
  // A row that came to padding column p.
  auto arrive = [&](int32_t p) {
    const int32_t i = columnMate[p];
    if (!safe(i)) ++unsafe;
    if (!(boundOf(i) + rho > tau)) watched.push_back(p);
  };
  auto rebuild = [&]() {
    rho = 0.0;
    vMax = 2.0 * std::fabs(v0) + largest + 1.0;
    watched.clear();
    unsafe = 0;
    for (int32_t p = 1; p < firstFree; ++p) arrive(p);
    if (counters) ++counters->singleColumnRebuilds;
  };
  rebuild();
  // The watched rows looked at, against what the searches could take before
  // the grouped searches, with their index, would be cheaper.
  int64_t looked = 0;

  int32_t startRow = 0;
  int64_t workSinceOffer = 0;
  int64_t lookedBefore = 0;
  while (pairedCount < n) {
    offerToStop(stop, workSinceOffer, 1 + looked - lookedBefore);
    lookedBefore = looked;
    while (rowMate[startRow] != -1) ++startRow;
    const int32_t s = startRow;
    const double us = u[s];
    if (unsafe > 0 || !(std::fabs(us) <= withinRange)) break;
    double key0 = (c[s] - us) - v0;
    double g = (paddingCost - us) - vPad;
    if (!(std::fabs(g) <= levelLimit)) break;
    if (!(std::fabs(v0) <= vMax) || !(rho <= 0.5 * tau)) {
      rebuild();
      if (unsafe > 0) break;
    }
    const int32_t r = columnMate[0];
    const double ur = u[r];
    bool settled0 = false;
    double m = 0.0;
    bool throughColumn0 = false;
    if (!(key0 > g)) {
      // A: column 0 first.
      settled0 = true;
      m = key0;
      if (!(std::fabs(m) <= withinRange) || !(std::fabs(ur) <= withinRange)) break;
      const double t = ((paddingCost + m) - ur) - vPad;
      if (g > t) {
        g = t;
        throughColumn0 = true;
        if (!(std::fabs(g) <= levelLimit)) break;
      }
    } else {
      // B: the watched rows in index order, up to the first that brings
      // column 0 to the level.
      // A row whose bound, taken again now, clears tau is no longer
      // watched (v0 falls as the searches go on, which raises the bounds).
      std::size_t keep = 0;
      std::size_t at = 0;
      for (; at < watched.size(); ++at) {
        const int32_t p = watched[at];
        ++looked;
        const int32_t i = columnMate[p];
        const double t0 = ((c[i] + g) - u[i]) - v0;
        bool reached = false;
        if (key0 > t0) {
          key0 = t0;
          reached = !(key0 > g);
        }
        if (!(boundOf(i) + rho > tau)) watched[keep++] = p;
        if (reached) {
          settled0 = true;
          m = key0;
          ++at;
          break;
        }
      }
      for (; at < watched.size(); ++at) watched[keep++] = watched[at];
      watched.resize(keep);
      if (settled0) {
        if (!(std::fabs(m) <= withinRange) || !(std::fabs(ur) <= withinRange)) break;
        const double t = ((paddingCost + m) - ur) - vPad;
        if (g > t) break;  // column 0's row would take the level lower
      }
      if (looked > 64 * static_cast<int64_t>(s + 1) + 4096) break;  // too many near column 0: the index pays
    }

    // The search ends at firstFree with d = g.
    const double d = g;
    if (settled0) {
      const double delta = m - d;
      const double before = v0;
      v0 = v0 + delta;
      v[0] = v0;
      u[r] = u[r] - delta;
      // rho is kept at or above the true rise: each step rounded up.
      if (v0 > before) rho = std::nextafter(rho + std::nextafter(v0 - before, infinity), infinity);
    }
    u[s] = u[s] + d;
    const int32_t end = firstFree;
    if (throughColumn0) {
      columnMate[end] = r;
      rowMate[r] = end;
      columnMate[0] = s;
      rowMate[s] = 0;
    } else {
      columnMate[end] = s;
      rowMate[s] = end;
    }
    ++pairedCount;
    if (counters) {
      ++counters->searches;
      ++counters->singleColumnSearches;
    }
    while (firstFree < n && columnMate[firstFree] != -1) ++firstFree;
    arrive(end);
  }
  if (counters) counters->singleColumnLooked += looked;
  return pairedCount;
}
