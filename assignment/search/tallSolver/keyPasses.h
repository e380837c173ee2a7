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

// For the searches that keep sets of columns as bits (column k at bit k % 64
// of word k / 64): the lanes of `at` that are set, for the block of columns
// from k (a multiple of L, so that the block lies in one word).
template <int L>
COPY_INLINE void addLaneBits(uint64_t* bits, const Masks<L>& at, int32_t k) {
  if (!anyLane<L>(at)) return;
  uint64_t word = 0;
  for (int l = 0; l < L; ++l)
    if (at[l] != 0) word |= uint64_t{1} << ((k + l) & 63);
  bits[k >> 6] |= word;
}

COPY_INLINE void addBit(uint64_t* bits, int32_t k) { bits[k >> 6] |= uint64_t{1} << (k & 63); }

// What a pass over the keys notes of the keys it leaves, a block of lanes
// from column k or one column at a time: the cheapest (lowest index among
// equals; the order of the offers does not change it, since ties go by
// index), or the columns at or below a level as bits.
template <int L>
struct NoteCheapest {
  CheapestLanes<L> lanes = noColumns<L>();
  Cheapest best = noColumn;
  bool laned = false;  // whether a block was offered (with fewer columns than L, none is)
  COPY_INLINE void block(const Doubles<L>& keys, int32_t k) {
    offerLanes<L>(lanes, keys, k);
    laned = true;
  }
  COPY_INLINE void one(double key, int32_t k) { offerColumn(best, key, k); }
  COPY_INLINE Cheapest cheapest() {
    if (laned) addLanes<L>(best, lanes);
    return best;
  }
};

template <int L>
struct NoteAtOrBelow {
  double limit;
  uint64_t* bits;
  COPY_INLINE void block(const Doubles<L>& keys, int32_t k) { addLaneBits<L>(bits, keys <= splat<L>(limit), k); }
  COPY_INLINE void one(double key, int32_t k) {
    if (key <= limit) addBit(bits, k);
  }
};

// Sets the keys of a search's start row: key[k] = (row[k] - u) - v[k], no
// predecessor; each key goes to the note.
template <int L, class Note>
COPY_INLINE void startKeysNoting(const double* row, double u, const double* v, double* key, int32_t* predecessor,
                                 int32_t columns, Note& note) {
  int32_t k = 0;
  if constexpr (L > 1) {
    // Lanes only for whole blocks: with fewer real columns the plain loop
    // alone runs.
    if (columns >= L) {
      const Doubles<L> potential = splat<L>(u);
      const Ints<L> none = splatInt<L>(-1);
      for (; k + L <= columns; k += L) {
        const Doubles<L> t = (loadDoubles<L>(row + k) - potential) - loadDoubles<L>(v + k);
        storeDoubles<L>(key + k, t);
        storeInts<L>(predecessor + k, none);
        note.block(t, k);
      }
    }
  }
  for (; k < columns; ++k) {
    const double t = (row[k] - u) - v[k];
    key[k] = t;
    predecessor[k] = -1;
    note.one(t, k);
  }
}

// Relaxes the unsettled real columns through row i (costs r, potential u) of
// the column `through` settled at path cost m; each key after it goes to the
// note (a settled column's is NaN).
template <int L, class Note>
COPY_INLINE void relaxKeysNoting(const double* r, double m, double u, const double* v, double* key,
                                 int32_t* predecessor, int32_t through, int32_t columns, Note& note) {
  int32_t k = 0;
  if constexpr (L > 1) {
    if (columns >= L) {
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
        note.block(current, k);
      }
    }
  }
  for (; k < columns; ++k) {
    const double t = ((r[k] + m) - u) - v[k];
    if (key[k] > t) {
      key[k] = t;
      predecessor[k] = through;
    }
    note.one(key[k], k);
  }
}

// The start keys; returns the cheapest.
template <int L>
COPY_INLINE Cheapest startKeys(const double* row, double u, const double* v, double* key, int32_t* predecessor,
                                 int32_t columns) {
  NoteCheapest<L> note;
  startKeysNoting<L>(row, u, v, key, predecessor, columns, note);
  return note.cheapest();
}

// The relaxation; returns the cheapest unsettled column.
template <int L>
COPY_INLINE Cheapest relaxKeys(const double* r, double m, double u, const double* v, double* key,
                                 int32_t* predecessor, int32_t through, int32_t columns) {
  NoteCheapest<L> note;
  relaxKeysNoting<L>(r, m, u, v, key, predecessor, through, columns, note);
  return note.cheapest();
}

// The start keys; adds the columns whose key is at or below limit to bits.
template <int L>
COPY_INLINE void startKeysAtOrBelow(const double* row, double u, const double* v, double* key, int32_t* predecessor,
                                    int32_t columns, double limit, uint64_t* bits) {
  NoteAtOrBelow<L> note{limit, bits};
  startKeysNoting<L>(row, u, v, key, predecessor, columns, note);
}

// The relaxation; adds the unsettled columns whose key is at or below limit
// after it to bits (NaN is at or below nothing).
template <int L>
COPY_INLINE void relaxKeysAtOrBelow(const double* r, double m, double u, const double* v, double* key,
                                    int32_t* predecessor, int32_t through, int32_t columns, double limit,
                                    uint64_t* bits) {
  NoteAtOrBelow<L> note{limit, bits};
  relaxKeysNoting<L>(r, m, u, v, key, predecessor, through, columns, note);
}

// Sets bits (words for every column) to the columns k whose reduced cost
// (row[k] - u) - v[k], less slack and plus rho, is not above tau; returns
// whether there is one.
template <int L>
COPY_INLINE bool nearColumns(const double* row, double u, const double* v, int32_t columns, double slack, double rho,
                             double tau, uint64_t* bits) {
  const int32_t words = (columns + 63) >> 6;
  for (int32_t w = 0; w < words; ++w) bits[w] = 0;
  int32_t k = 0;
  if constexpr (L > 1) {
    if (columns >= L) {
      const Doubles<L> potential = splat<L>(u);
      const Doubles<L> less = splat<L>(slack);
      const Doubles<L> plus = splat<L>(rho);
      const Doubles<L> limit = splat<L>(tau);
      for (; k + L <= columns; k += L) {
        const Doubles<L> t = (loadDoubles<L>(row + k) - potential) - loadDoubles<L>(v + k);
        const Masks<L> far = ((t - less) + plus) > limit;
        addLaneBits<L>(bits, ~far, k);
      }
    }
  }
  for (; k < columns; ++k) {
    const double t = (row[k] - u) - v[k];
    if (!(((t - slack) + rho) > tau)) addBit(bits, k);
  }
  uint64_t any = 0;
  for (int32_t w = 0; w < words; ++w) any |= bits[w];
  return any != 0;
}

}  // namespace tallkeys
