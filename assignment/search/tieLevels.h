#pragma once

// Shortcuts tieLevels and tieRecords (whole-number matrices): a search ends
// on the level of the first unpaired column tied at the least path cost by
// following zero reduced costs only, in place of the select and relax steps
// there; the rows' zero reduced costs are recorded for later relaxations of
// the same row.
//
// Exactness.  Let every cost, padding included, be a whole number of
// magnitude at most W = wholeNumberLimit = 2^48.  While every operation so
// far was exact, the potentials satisfy, as in exact arithmetic,
//   (a) cost(i, j) - rowPotential[i] - columnPotential[j] >= 0 for every cell
//       (the greedy start accepts only exact zeros, since reduced costs are
//       whole numbers), with equality on every pair;
//   (b) row potentials never fall and column potentials never rise (every
//       delta is pathCost[k] - d <= 0, and d >= 0);
//   (c) an unpaired column keeps the potential the column minima gave it:
//       only settled columns other than the end column change, and those
//       are paired.
// The row minima give rowPotential in [-W, W], the column minima
// columnPotential in [-2W, 2W].  While a search runs some column j is
// unpaired, so by (a) and (c) every rowPotential[i] <= cost(i, j) -
// columnPotential[j] <= 3W, and a paired column's potential, cost minus its
// row's potential, is >= -4W.  Reduced costs therefore lie in [0, 6W]; a
// path cost starts as one and only ever falls, to no less than the least
// path cost, so path costs and d lie in [0, 6W].  Every intermediate of
//   ((cost + pathCost) - rowPotential) - columnPotential,
// of (cost - rowPotential) - columnPotential and of the updates
// columnPotential + delta, rowPotential - delta, rowPotential + d stays
// within 12W = 3 * 2^50 < 2^53 in magnitude: all are whole numbers that a
// double holds exactly, so the next operation is exact too, and by induction
// all of them are.  Past W (a cost of 2^48 + 1 or more in magnitude) the
// shortcut is not used.
//
// The level.  With exact arithmetic and (a), relaxing through a column of
// path cost m gives t = m + (reduced cost) >= m, so once m is the least path
// cost of the unsettled columns, no path cost falls below m again in this
// search.  If an unpaired column has path cost m at that moment, it stays
// unsettled at m until it is selected, so the search ends at this level m:
// every further selection is the lowest-numbered unsettled column at m.
// Columns that a relaxation lowers to a value above m are never selected
// before the end, and the method reads the path cost and predecessor only of
// settled columns after a search (potentials, flip) and rewrites all of them
// at the start of the next, so those relaxations can be left out: from then
// on only the columns whose t equals m, those of zero reduced cost in the
// relaxed row, are updated, exactly as the method updates them.  The columns
// at m are kept as bits, the lowest first.  Whether the level holds an
// unpaired column is looked at once it has held firstLookAtLevel
// selections, and again at twice as many, and so on: levels with few ties
// are left alone, and the looks cost a pass over the columns now and then.
// A look that finds no unpaired column was a pass for nothing, so after
// each such look the first look at every later level waits for twice as
// many selections (up to 2^mostLookDelays times), and after a look that
// finds one it is back at firstLookAtLevel: where levels keep holding no
// unpaired column, as on evaluation matrices whose zero blocks tie many
// paired columns, the looks stay a small share of the selections, and a
// level long enough to pay is still looked at.  When a look is made decides
// only when the search goes on by the level's shortcut, which selects and
// relaxes as the method does: it changes no result.
//
// The records.  A row's zero reduced costs are recorded, as one bit per
// column, the first time the row is relaxed this way with its potentials,
// and used for as long as those potentials are unchanged: a record is
// dropped when its row's potential changes, and all are dropped when any
// column's potential changes (columnChanges advances).  A changed potential
// is one whose delta is not zero; a zero delta leaves the value, as a number,
// as it was.  Taking a record reads the row once, as the relaxation it
// replaces would (and no more: it reads no path costs or flags), so a record
// costs about nothing even when it is used only once.
//
// The columns a record may still give.  On the level, an unsettled column
// whose path cost is above m is one that no relaxation at m has reached and
// that was not at m when the level was marked: every unsettled path cost is
// at least m from then on, those at m were marked, and every one a
// relaxation at m lowers becomes m and is marked.  So besides the marks the
// search keeps, with records, `reached`, a bit per column, set for the
// settled columns and the marked ones when the level is marked and for
// every column marked after it (a marked column stays reached when it is
// settled): a column of
// a record is taken (path cost above m, unsettled) exactly when its bit in
// `reached` is clear, and the record's columns are walked a word of 64 at a
// time, the reached ones left out together.
//
// Using a record.  Its columns k are those where the double
// (cost(i, k) - u) - v[k] is zero, u and v[k] being the potentials now.
// Every operation being exact, the reduced cost is zero exactly, and
// t = ((cost(i, k) + m) - u) - v[k] equals m as a number: the relaxation
// sets pathCost[k] to m where pathCost[k] > m, and the row's costs need not
// be read.  As bits, t is m too unless m is -0.0: m nonzero has one
// representation; for m = +0.0, cost + (+0.0) is never -0.0 (round to
// nearest gives -0.0 for a sum only of two -0.0), so (cost + m) - u, a
// difference of equal numbers or of a number other than -0.0 and anything,
// is +0.0 or nonzero, and t, as the same kind of difference, is +0.0 where
// it is zero.  With m = -0.0 the record's columns take t as the relaxation
// computes it, from the costs.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "arena.h"
#include "columnPasses.h"
#include "costRows.h"
#include "paddingRowMemo.h"
#include "shortcuts.h"

namespace searching {

constexpr int32_t firstLookAtLevel = 8;
constexpr int32_t mostLookDelays = 6;

struct TieLevels {
  bool on;
  uint64_t* level;    // the unsettled columns at the level the search ends on
  uint64_t* reached;  // with records: the columns settled or marked since the level was marked
  // The records (tieRecords; words 0: none).
  int32_t* recordTakenAt;  // per real row: columnChanges when its record was made, -1 none
  uint64_t* zeros;         // per real row, `words` words: its columns of zero reduced cost
  int32_t words;           // words of 64 columns in a row's record
  int32_t columnChanges;   // advances whenever a column potential changes
  int32_t lookDelay;       // the first look at a level waits for firstLookAtLevel << lookDelay selections
};

// The level's bits, one per column, when they fit; then, with records, the
// reached columns' bits and per real row when its record was taken and its
// bits, when they fit in the rest of the budget.
inline void placeTieLevels(Arena& arena, int32_t realRows, int32_t n, bool records, TieLevels& ties) {
  const std::size_t levelWords = (static_cast<std::size_t>(n) + 63) / 64;
  ties.on = n >= 2 && fits<uint64_t>(arena, levelWords);
  ties.reached = nullptr;
  ties.words = 0;
  ties.columnChanges = 0;
  ties.lookDelay = 0;
  if (!ties.on) return;
  ties.level = take<uint64_t>(arena, levelWords);
  if (!records) return;
  const std::size_t rows = static_cast<std::size_t>(realRows);
  if ((rows + 1) * levelWords * sizeof(uint64_t) + roundedUp(rows * sizeof(int32_t)) > budgetLeft(arena)) return;
  ties.words = static_cast<int32_t>(levelWords);
  ties.reached = take<uint64_t>(arena, levelWords);
  ties.recordTakenAt = take<int32_t>(arena, rows);
  ties.zeros = take<uint64_t>(arena, rows * levelWords);
}

inline void startTieLevels(TieLevels& ties, int32_t realRows) {
  for (int32_t i = 0; i < realRows && ties.words > 0; ++i) ties.recordTakenAt[i] = -1;
}

// What one search tracks of the level it is on: its path cost, how many
// selections it has held, when to look next, and whether the first look
// was put off.
struct LevelWatch {
  double level;
  int32_t onLevel;
  int32_t nextLook;
  bool putOff;
};

COPY_INLINE LevelWatch freshLevelWatch(const TieLevels& ties) {
  return {infinity, 0, firstLookAtLevel << ties.lookDelay, ties.lookDelay > 0};
}

// Marks in `level` (one bit per column) every unsettled column whose path
// cost equals m, sets in `reached` (when there are records) those and the
// settled columns, and tells whether one of those marked is unpaired.
COPY_INLINE bool markLevel(int32_t n, double m, const SearchTree& tree, const int32_t* columnMate, uint64_t* level,
                           uint64_t* reached) {
  bool unpaired = false;
  for (int32_t word = 0; word * 64 < n; ++word) {
    uint64_t bits = 0;
    uint64_t settledBits = 0;
    const int32_t end = n - word * 64 < 64 ? n - word * 64 : 64;
    for (int32_t b = 0; b < end; ++b) {
      const int32_t k = word * 64 + b;
      const bool open = tree.settled[k] == 0;
      const bool at = open & (tree.pathCost[k] == m);
      bits |= static_cast<uint64_t>(at) << b;
      settledBits |= static_cast<uint64_t>(!open) << b;
      unpaired |= at & (columnMate[k] == -1);
    }
    level[word] = bits;
    if (reached != nullptr) reached[word] = bits | settledBits;
  }
  return unpaired;
}

// On settling a paired column at path cost m (below +infinity): whether the
// search now ends on this level, every unsettled column at m marked.
// counters (may be null) count the looks at levels whose first look was put
// off, and the levels of them that the search ended on.
COPY_INLINE bool reachedTiedLevel(TieLevels& ties, LevelWatch& watch, double m, int32_t n, const SearchTree& tree,
                                  const int32_t* columnMate, ShortcutCounters* counters) {
  if (m == watch.level) {
    ++watch.onLevel;
  } else {
    watch = {m, 1, firstLookAtLevel << ties.lookDelay, ties.lookDelay > 0};
  }
  if (watch.onLevel != watch.nextLook) return false;
  if (counters != nullptr && watch.putOff) ++counters->tieLooksPutOff;
  if (markLevel(n, m, tree, columnMate, ties.level, ties.reached)) {
    if (counters != nullptr && watch.putOff) ++counters->tieLevelsAfterPutOff;
    ties.lookDelay = 0;
    return true;
  }
  if (ties.lookDelay < mostLookDelays) ++ties.lookDelay;
  watch.nextLook *= 2;
  return false;
}

// The lanes of a mask (each all ones or zeros) as bits, lane l at bit l.
template <int L>
COPY_INLINE uint64_t laneBits(const Masks<L>& m) {
  Masks<L> weights;
  for (int l = 0; l < L; ++l) weights[l] = int64_t{1} << l;
  return static_cast<uint64_t>(orOfLanes<L>(m & weights));
}

// The columns k of a row whose reduced cost (cost(i, k) - u) - v[k] is zero,
// as bits (column k at bit k % 64 of out[k / 64]) over the `words` words
// that hold n columns, every bit from n on clear.
template <int L>
COPY_INLINE void zeroReducedCostBits(const CostRow& row, double u, const double* columnPotential, int32_t n,
                                     uint64_t* out, int32_t words) {
  for (int32_t w = 0; w < words; ++w) out[w] = 0;
  auto keep = [&](int32_t k, uint64_t bits) COPY_LAMBDA {
    // A block starts anywhere (the padding columns follow the real ones),
    // so its bits may reach into the next word.
    const int32_t at = k & 63;
    out[k >> 6] |= bits << at;
    if (at + L > 64) out[(k >> 6) + 1] |= bits >> (64 - at);
  };
  [[maybe_unused]] Doubles<L> uu{};
  if constexpr (L > 1) uu = splat<L>(u);
  forEachColumn<L>(
      row, n,
      [&](int32_t k, const auto& costs, int) COPY_LAMBDA {
        const Masks<L> zero = ((costs() - uu) - loadDoubles<L>(columnPotential + k)) == splat<L>(0.0);
        const uint64_t bits = laneBits<L>(zero);
        if (bits != 0) keep(k, bits);
      },
      [&](int32_t k, double c) COPY_LAMBDA {
        if ((c - u) - columnPotential[k] == 0.0) out[k >> 6] |= uint64_t{1} << (k & 63);
      });
}

// The relax step through row i at the level m from which no path cost can
// fall any more: of the unsettled columns only those whose t equals m can
// matter, and those get m, predecessor j and a mark in `level`.
template <int L>
struct LevelRelaxation {
  double m;
  double u;
  int32_t j;
  const double* columnPotential;
  double* pathCost;
  int32_t* predecessor;
  const int32_t* settled;
  const uint8_t* countInEight;
  uint64_t* level;
  uint64_t* reached;
  Doubles<L> mm;
  Doubles<L> uu;

  COPY_INLINE void take(int32_t k, double t) const {
    pathCost[k] = t;
    predecessor[k] = j;
    level[k >> 6] |= uint64_t{1} << (k & 63);
    if (reached != nullptr) reached[k >> 6] |= uint64_t{1} << (k & 63);
  }
  // costs() gives the block's L costs; they are read only when a column of
  // the block is unsettled.  Returns whether the block was stepped over by
  // its count of settled columns.
  template <typename Costs>
  COPY_INLINE bool block(int32_t k, const Costs& costs) const {
    if (allSettled<L>(countInEight, k)) return true;
    const Masks<L> open = widenMask<L>(loadInts<L>(settled + k) == 0);
    const Doubles<L> t = ((costs() + mm) - uu) - loadDoubles<L>(columnPotential + k);
    const Masks<L> taken = open & (loadDoubles<L>(pathCost + k) > t) & (t == mm);
    if (!anyLane<L>(taken)) return false;
    for (int l = 0; l < L; ++l)
      if (taken[l]) take(k + l, t[l]);
    return false;
  }
  COPY_INLINE void column(int32_t k, double c) const {
    if (settled[k] != 0) return;
    const double t = ((c + m) - u) - columnPotential[k];
    if (pathCost[k] > t && t == m) take(k, t);
  }
};

template <int L>
COPY_INLINE LevelRelaxation<L> levelRelaxation(double m, double u, int32_t j, const double* columnPotential,
                                                        SearchTree& tree, const uint8_t* countInEight,
                                                        uint64_t* level, uint64_t* reached) {
  LevelRelaxation<L> r{m,     u,       j, columnPotential, tree.pathCost, tree.predecessor, tree.settled, countInEight,
                       level, reached, {}, {}};
  if constexpr (L > 1) {
    r.mm = splat<L>(m);
    r.uu = splat<L>(u);
  }
  return r;
}

// The relaxation at the level over all columns; returns the blocks stepped
// over by their counts of settled columns.
template <int L>
COPY_INLINE int64_t relaxAtLevel(const CostRow& row, double m, double u, int32_t j, const double* columnPotential,
                                 int32_t n, SearchTree& tree, const uint8_t* countInEight, uint64_t* level,
                                 uint64_t* reached) {
  const LevelRelaxation<L> r = levelRelaxation<L>(m, u, j, columnPotential, tree, countInEight, level, reached);
  int64_t steppedOver = 0;
  forEachColumn<L>(
      row, n, [&](int32_t k, const auto& costs, int) COPY_LAMBDA { steppedOver += r.block(k, costs); },
      [&](int32_t k, double c) COPY_LAMBDA { r.column(k, c); });
  return steppedOver;
}

// Makes row i's record current: taken now unless it was taken with the
// potentials as they are (columnChanges, which advances at most once a
// search, is never -1).
template <int L>
COPY_INLINE void refreshRecord(TieLevels& ties, const CostRow& row, int32_t i, double u, const double* columnPotential,
                               int32_t n) {
  if (ties.recordTakenAt[i] != ties.columnChanges) {
    zeroReducedCostBits<L>(row, u, columnPotential, n, ties.zeros + static_cast<std::ptrdiff_t>(i) * ties.words,
                           ties.words);
    ties.recordTakenAt[i] = ties.columnChanges;
  }
}

// L words of 64 bits, read in place.
template <int L>
COPY_INLINE Masks<L> loadWords(const uint64_t* p) {
  typedef int64_t WordsInMemory __attribute__((vector_size(L * sizeof(int64_t)), aligned(alignof(int64_t)), may_alias));
  return *reinterpret_cast<const WordsInMemory*>(p);
}

// The relaxation at the level m through the record `zeros` of row i (the
// settled column j its mate): each column of it not reached yet takes m,
// predecessor j, a mark and its reached bit.  Returns the lowest column
// marked, or -1.  Reads the row's costs only when m is -0.0, for the path
// costs of the columns taken (the records above).  L words are looked at
// together, and those with nothing to take are passed over at once.
template <int L>
COPY_INLINE int32_t relaxRecordedColumns(const uint64_t* zeros, int32_t words, const CostRow& row, double m, double u,
                                         int32_t j, const double* columnPotential, SearchTree& tree,
                                         uint64_t* level, uint64_t* reached) {
  const bool minusZero = m == 0.0 && std::signbit(m);
  int32_t lowest = -1;
  auto takeWord = [&](int32_t w) COPY_LAMBDA {
    uint64_t taken = zeros[w] & ~reached[w];
    if (taken == 0) return;
    reached[w] |= taken;
    level[w] |= taken;
    if (lowest == -1) lowest = w * 64 + __builtin_ctzll(taken);
    do {
      const int32_t k = w * 64 + __builtin_ctzll(taken);
      tree.pathCost[k] = minusZero ? ((costAt(row, k) + m) - u) - columnPotential[k] : m;
      tree.predecessor[k] = j;
      taken &= taken - 1;
    } while (taken != 0);
  };
  int32_t w = 0;
  if constexpr (L > 1) {
    for (; w + L <= words; w += L) {
      if (!anyLane<L>(loadWords<L>(zeros + w) & ~loadWords<L>(reached + w))) continue;
      for (int l = 0; l < L; ++l) takeWord(w + l);
    }
  }
  for (; w < words; ++w) takeWord(w);
  return lowest;
}

// The marks are looked for from the word lowWord on; a mark made below it
// moves it back.
COPY_INLINE void markedBelow(int32_t& lowWord, int32_t column) {
  if (column >= 0 && (column >> 6) < lowWord) lowWord = column >> 6;
}

// The lowest marked column at or after the word lowWord, taken off the
// marks.
COPY_INLINE int32_t takeLowestMarked(uint64_t* level, int32_t& lowWord) {
  while (level[lowWord] == 0) ++lowWord;
  const int32_t column = lowWord * 64 + __builtin_ctzll(level[lowWord]);
  level[lowWord] &= level[lowWord] - 1;
  return column;
}

}  // namespace searching
