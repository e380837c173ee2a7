#pragma once

// The passes over the real columns that the tall solver's searches share:
// the keys of a search's start row, and the relaxation of the unsettled real
// columns through a row, each finding the cheapest unsettled column (lowest
// index among equals, as the method's scan), in lanes (instruction_sets/lanes.h).  A
// settled column's key is NaN, which no comparison takes, so one pass does
// both.  Rows are gathered from the host's column-major block.

#include <cstdint>
#include <limits>

#include "copyTargets.h"
#include "lanes.h"
#include "search/selection.h"

namespace tallkeys {

using namespace lanes;

using searching::addLanes;
using searching::Cheapest;
using searching::CheapestLanes;
using searching::noColumn;
using searching::noColumns;
using searching::offerLanes;

constexpr double notAKey = std::numeric_limits<double>::quiet_NaN();

// Row i of the column-major block, gathered into row.
COPY_INLINE const double* gatherRow(const double* cost, int32_t rows, int32_t columns, int32_t i, double* row) {
  if (columns == 1) return cost + i;
  const double* at = cost + i;
  for (int32_t k = 0; k < columns; ++k, at += rows) row[k] = *at;
  return row;
}

// Sets the keys of a search's start row: key[k] = (row[k] - u) - v[k], no
// predecessor; returns the cheapest.
template <int L>
COPY_INLINE Cheapest startKeys(const double* row, double u, const double* v, double* key, int32_t* predecessor,
                                 int32_t columns) {
  Cheapest best = noColumn;
  int32_t k = 0;
  if constexpr (L > 1) {
    // Lanes only for whole blocks: with fewer real columns the plain loop
    // alone runs.
    if (columns >= L) {
      CheapestLanes<L> lanes = noColumns<L>();
      const Doubles<L> potential = splat<L>(u);
      const Ints<L> none = splatInt<L>(-1);
      for (; k + L <= columns; k += L) {
        const Doubles<L> t = (loadDoubles<L>(row + k) - potential) - loadDoubles<L>(v + k);
        storeDoubles<L>(key + k, t);
        storeInts<L>(predecessor + k, none);
        offerLanes<L>(lanes, t, k);
      }
      addLanes<L>(best, lanes);
    }
  }
  for (; k < columns; ++k) {
    const double t = (row[k] - u) - v[k];
    key[k] = t;
    predecessor[k] = -1;
    offerColumn(best, t, k);
  }
  return best;
}

// Relaxes the unsettled real columns through row i (costs r, potential u) of
// the column `through` settled at path cost m; returns the cheapest.
template <int L>
COPY_INLINE Cheapest relaxKeys(const double* r, double m, double u, const double* v, double* key,
                                 int32_t* predecessor, int32_t through, int32_t columns) {
  Cheapest best = noColumn;
  int32_t k = 0;
  if constexpr (L > 1) {
    if (columns >= L) {
      CheapestLanes<L> lanes = noColumns<L>();
      const Doubles<L> cost = splat<L>(m);
      const Doubles<L> potential = splat<L>(u);
      const Ints<L> from = splatInt<L>(through);
      for (; k + L <= columns; k += L) {
        const Doubles<L> t = ((loadDoubles<L>(r + k) + cost) - potential) - loadDoubles<L>(v + k);
        Doubles<L> current = loadDoubles<L>(key + k);
        const Masks<L> better = current > t;
        if (anyLane<L>(better)) {
          current = better ? t : current;
          storeDoubles<L>(key + k, current);
          storeInts<L>(predecessor + k, narrowMask<L>(better) ? from : loadInts<L>(predecessor + k));
        }
        offerLanes<L>(lanes, current, k);
      }
      addLanes<L>(best, lanes);
    }
  }
  for (; k < columns; ++k) {
    const double t = ((r[k] + m) - u) - v[k];
    if (key[k] > t) {
      key[k] = t;
      predecessor[k] = through;
    }
    offerColumn(best, key[k], k);
  }
  return best;
}

// The least of (row[k] - u) - v[k] over the columns and the largest |row[k]|,
// for finite values.
template <int L>
COPY_INLINE void leastReducedAndLargest(const double* row, double u, const double* v, int32_t columns, double& least,
                                          double& largest) {
  least = infinity;
  largest = 0.0;
  int32_t k = 0;
  if constexpr (L > 1) {
    if (columns >= L) {
      Doubles<L> low = splat<L>(infinity);
      Doubles<L> high = splat<L>(0.0);
      const Doubles<L> potential = splat<L>(u);
      const Doubles<L> zero = splat<L>(0.0);
      for (; k + L <= columns; k += L) {
        const Doubles<L> c = loadDoubles<L>(row + k);
        const Doubles<L> t = (c - potential) - loadDoubles<L>(v + k);
        low = t < low ? t : low;
        const Doubles<L> magnitude = c < zero ? -c : c;
        high = magnitude > high ? magnitude : high;
      }
      for (int l = 0; l < L; ++l) {
        least = low[l] < least ? low[l] : least;
        largest = high[l] > largest ? high[l] : largest;
      }
    }
  }
  for (; k < columns; ++k) {
    const double t = (row[k] - u) - v[k];
    least = t < least ? t : least;
    const double magnitude = row[k] < 0.0 ? -row[k] : row[k];
    largest = magnitude > largest ? magnitude : largest;
  }
}

}  // namespace tallkeys
