#include "search.h"

#include <cstring>

#include "searchPasses.h"

// The searches as the method runs them: from the lowest-numbered unpaired
// row, Dijkstra over the columns with the potentials held fixed, each
// selection the cheapest unsettled column (lowest index among equals; a NaN
// candidate, the first unsettled column, is never displaced), then the
// potentials of the settled columns, their rows and the start row, then the
// flip of the path.  All arithmetic is done as the method writes it.
//
// Work is saved only where it provably cannot change any result; each such
// place says why:
//  - relaxing and selecting are one pass (searchPasses.h);
//  - a relaxation through a column whose path cost is NaN or +infinity is
//    left out;
//  - a relaxation through a padding row is left out when one through a
//    padding row of the same potential at the same path cost was done in the
//    same search, and the next selection is then looked for among the
//    columns at the same path cost first;
//  - on whole-number matrices, a search ends on the level of the first
//    unpaired column tied at the least path cost by following zero reduced
//    costs only (the tie shortcut below).

namespace {

using namespace searchpasses;

// ---------------------------------------------------------------------------
// The tie shortcut of whole-number matrices
//
// Exactness.  Let every cost, padding included, be a whole number of
// magnitude at most L = wholeNumberLimit = 2^48.  While every operation so
// far was exact, the potentials satisfy, as in exact arithmetic,
//   (a) cost(i, j) - rowPotential[i] - columnPotential[j] >= 0 for every cell
//       (the greedy start accepts only exact zeros, since reduced costs are
//       whole numbers), with equality on every pair;
//   (b) row potentials never fall and column potentials never rise (every
//       delta is pathCost[k] - d <= 0, and d >= 0);
//   (c) an unpaired column keeps the potential step 3 gave it: only settled
//       columns other than the end column change, and those are paired.
// Step 2 gives rowPotential in [-L, L], step 3 columnPotential in [-2L, 2L].
// While a search runs some column j is unpaired, so by (a) and (c) every
// rowPotential[i] <= cost(i, j) - columnPotential[j] <= 3L, and a paired
// column's potential, cost minus its row's potential, is >= -4L.  Reduced
// costs therefore lie in [0, 6L]; a path cost starts as one and only ever
// falls, to no less than the least path cost, so path costs and d lie in
// [0, 6L].  Every intermediate of
//   ((cost + pathCost) - rowPotential) - columnPotential,
// of (cost - rowPotential) - columnPotential and of the updates
// columnPotential + delta, rowPotential - delta, rowPotential + d stays
// within 12L = 3 * 2^50 < 2^53 in magnitude: all are whole numbers that a
// double holds exactly, so the next operation is exact too, and by induction
// all of them are.  Past L (a cost of 2^48 + 1 or more in magnitude) the
// shortcut is not used.
//
// The shortcut.  With exact arithmetic and (a), relaxing through a column of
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
// at m are kept as bits, the lowest first.
//
// Rows' zero reduced costs are recorded (at most `capacity` columns a row)
// the first time the row is relaxed this way, and used for as long as the
// potentials they were found with are unchanged: a record is dropped when its
// row's potential changes, and all are dropped when any column's potential
// changes (the epoch advances).  A changed potential is one whose delta is
// not zero; a zero delta leaves the value, as a number, as it was.

// Fewer free places than this in a row's record are not worth keeping.
constexpr int64_t smallestRecord = 16;

// The working storage beyond the method's arrays, at most an eighth of the
// realRows-by-realColumns block of doubles, in this order:
//  - per eight columns, how many of them are settled in the current search
//    (one byte each), so that relaxations step over eight settled columns at
//    once; for at most 64 columns these few bytes are kept on the stack;
//  - for tall matrices, the class of padding columns (below): one bit per
//    padding column and a list of those no longer in the class, from at most
//    half of what is left;
//  - for the tie shortcut, on whole-number matrices only: one bit per column
//    (the unsettled columns at the level the search ends on), then per real
//    row the count and epoch of its record of zero reduced costs, then the
//    records, as many columns per row as the rest of the eighth allows (none
//    when fewer than smallestRecord fit).
constexpr int32_t columnsOnStack = 64;

// Fewer padding columns than this are not worth a class of their own.
constexpr int64_t smallestClass = 32;

struct ScratchLayout {
  int64_t eightWords;        // words of counts per eight columns (0: on the stack)
  int32_t classWords;        // tall matrices: one bit per padding column (0: no class)
  int32_t touchedCapacity;   // tall matrices: padding columns listed as no longer in the class
  int64_t touchedWords;
  int32_t levelWords;        // 0: no tie shortcut
  int32_t capacity;          // columns per row record, 0: no records
  std::size_t bytes;
};

ScratchLayout scratchLayout(int32_t realRows, int32_t realColumns, int32_t n, bool wholeNumbers) {
  ScratchLayout layout{0, 0, 0, 0, 0, 0, 0};
  int64_t budget = int64_t{realRows} * int64_t{realColumns};
  if (n > columnsOnStack) {
    layout.eightWords = ((int64_t{n} + 7) / 8 + 7) / 8;
    budget -= layout.eightWords * 8;
  }
  int64_t words = layout.eightWords;
  // Tall matrices: the padding columns' class, from at most half of what is
  // left.
  const int64_t paddingColumns = int64_t{n} - realColumns;
  if (paddingColumns >= smallestClass) {
    const int64_t classWords = (paddingColumns + 63) / 64;
    // Past an eighth of the padding columns (or four), the scalar work on
    // those that left costs more than passes over all of them: the class is
    // given up.
    int64_t capacity = (budget / 2 - classWords * 8) / int64_t{sizeof(int32_t)};
    const int64_t worthwhile = paddingColumns / 8 > 4 ? paddingColumns / 8 : 4;
    if (capacity > worthwhile) capacity = worthwhile;
    if (capacity >= 4) {
      layout.classWords = static_cast<int32_t>(classWords);
      layout.touchedCapacity = static_cast<int32_t>(capacity);
      layout.touchedWords = (capacity * int64_t{sizeof(int32_t)} + 7) / 8;
      budget -= (classWords + layout.touchedWords) * 8;
      words += classWords + layout.touchedWords;
    }
  }
  const int64_t levelWords = (int64_t{n} + 63) / 64;
  if (wholeNumbers && n >= 2 && levelWords * 8 <= budget) {
    layout.levelWords = static_cast<int32_t>(levelWords);
    words += levelWords;
    const int64_t rowBytes = 2 * int64_t{sizeof(int32_t)} * realRows;
    int64_t capacity = (budget - levelWords * 8 - rowBytes) / (int64_t{sizeof(int32_t)} * realRows);
    if (capacity > n) capacity = n;
    if (capacity >= smallestRecord) {
      layout.capacity = static_cast<int32_t>(capacity);
      words += (rowBytes + int64_t{sizeof(int32_t)} * realRows * capacity + 7) / 8;
    }
  }
  layout.bytes = static_cast<std::size_t>(words * 8);
  return layout;
}

struct TieRecords {
  uint64_t* level;    // the unsettled columns at the level the search ends on
  int32_t* count;     // per real row: zero columns recorded, -1 none, -2 more than capacity,
                      // -3 relaxed once in this epoch without a record
  int32_t* epochOf;   // per real row: the epoch its record was made in
  int32_t* columns;   // per real row, `capacity` entries
  int32_t capacity;
  int32_t epoch;      // advances whenever a column potential changes
};

// The padding columns of a tall matrix still at the potential step 3 gave
// them all (see "Padding columns of tall matrices" below).
struct PaddingClass {
  bool on;
  uint64_t potentialBits;  // that potential, bit by bit
  uint64_t* members;       // bit k - realColumns for padding column k: still at it
  int32_t* touched;        // the padding columns that are not
  int32_t touchedCount;
  int32_t touchedCapacity;
  int32_t settledBelow;    // after a search: every member below it was settled in it
};

// A search and what it works on.
struct Searching {
  const CostRows& rows;
  const SolverArrays& arrays;
  int32_t n;
  uint8_t* settledInEight;  // per eight columns, how many are settled
  bool ties;                // the tie shortcut is on
  TieRecords records;
  PaddingClass padding;
};

void settle(Searching& s, int32_t j) {
  s.arrays.settled[j] = 1;
  ++s.settledInEight[j >> 3];
}

CostRow rowOf(const CostRows& rows, int32_t i) {
  if (rows.squareRows != nullptr) return {rows.squareRows[i].data(), rows.n};
  if (i < rows.realRows) return {rows.block + static_cast<std::ptrdiff_t>(i) * rows.realColumns, rows.realColumns};
  return {nullptr, 0};
}

// ---------------------------------------------------------------------------
// Padding rows
//
// Every padding row costs paddingCost in every column, so two relaxations
// through padding rows of the same potential u at the same path cost m
// compute the same t for every column.  After the first, every column that
// was unsettled then has !(pathCost > t): it was either set to t or not
// above it, or t or its path cost is NaN.  Path costs only ever fall (a NaN
// one never changes) and columns only ever become settled, so at the second
// relaxation the comparison fails for every unsettled column as well: it
// would change nothing and is left out.  The same holds within the last
// level of the tie shortcut, whose relaxations update only columns whose t
// is m.  The first eight such pairs of a search are remembered, by their
// bits.
struct RelaxationMemo {
  uint64_t potential[8];
  uint64_t pathCost[8];
  int32_t size;
};

uint64_t bitsOf(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

bool seen(const RelaxationMemo& memo, double u, double m) {
  const uint64_t ub = bitsOf(u);
  const uint64_t mb = bitsOf(m);
  for (int32_t k = 0; k < memo.size; ++k)
    if (memo.potential[k] == ub && memo.pathCost[k] == mb) return true;
  return false;
}

// Past eight pairs, the relaxations are simply done.
void remember(RelaxationMemo& memo, double u, double m) {
  if (memo.size == 8) return;
  memo.potential[memo.size] = bitsOf(u);
  memo.pathCost[memo.size] = bitsOf(m);
  ++memo.size;
}

// After a relaxation that changed nothing, the next selection is the lowest
// unsettled column at the least path cost m, if any column is still there:
// the one just settled, j, was the first at m, so every unsettled column
// before it costs more, and the first one after it at m is the next.
int32_t nextOnLevel(int32_t n, int32_t j, double m, const double* pathCost, const int32_t* settled) {
  for (int32_t k = j + 1; k < n; ++k)
    if (settled[k] == 0 && pathCost[k] == m) return k;
  return -1;
}

// ---------------------------------------------------------------------------
// The last level of a search under the tie shortcut

// The marks are looked for from the word lowWord on; a mark made below it
// moves it back.
void markedBelow(int32_t& lowWord, int32_t column) {
  if (column >= 0 && (column >> 6) < lowWord) lowWord = column >> 6;
}

// The lowest marked column at or after the word lowWord, taken off the
// marks.
int32_t takeLowestMarked(uint64_t* level, int32_t& lowWord) {
  while (level[lowWord] == 0) ++lowWord;
  const int32_t column = lowWord * 64 + __builtin_ctzll(level[lowWord]);
  level[lowWord] &= level[lowWord] - 1;
  return column;
}

// Makes row i's record of zero reduced costs current, if it is worth it: a
// record is made the second time a row is relaxed this way with the same
// potentials (the epoch and the row's potential unchanged), since the first
// time it may well be the last.  Returns whether the record holds.
template <int L>
SOLVER_INLINE bool refreshRecord(Searching& s, int32_t i) {
  TieRecords& r = s.records;
  if (r.epochOf[i] != r.epoch || r.count[i] == -1) {
    r.count[i] = -3;
    r.epochOf[i] = r.epoch;
    return false;
  }
  if (r.count[i] == -3) {
    const SolverArrays& a = s.arrays;
    const int32_t found = zeroReducedCostColumns<L>(rowOf(s.rows, i), a.rowPotential[i], a.columnPotential, s.n,
                                                    r.columns + static_cast<std::ptrdiff_t>(i) * r.capacity,
                                                    r.capacity);
    r.count[i] = found < 0 ? -2 : found;
  }
  return r.count[i] >= 0;
}

// The relaxation through the row of column j at level m: only columns whose
// t is m are updated, and they are marked.  Returns the lowest column marked
// (or -1).
template <int L>
SOLVER_INLINE int32_t relaxOnLevel(Searching& s, int32_t j, double m, RelaxationMemo& memo) {
  const SolverArrays& a = s.arrays;
  const int32_t i = a.columnMate[j];
  const double u = a.rowPotential[i];
  const int32_t n = s.n;
  uint64_t* level = s.records.level;
  if (i >= s.rows.realRows) {
    if (seen(memo, u, m)) return -1;
    remember(memo, u, m);
  } else if (s.records.capacity > 0 && refreshRecord<L>(s, i)) {
    const int32_t count = s.records.count[i];
    {
      // The record holds every column of zero reduced cost in row i, so t
      // is m for each of them and above m for every other column.
      const CostRow row = rowOf(s.rows, i);
      const int32_t* columns = s.records.columns + static_cast<std::ptrdiff_t>(i) * s.records.capacity;
      int32_t lowest = -1;
      for (int32_t c = 0; c < count; ++c) {
        const int32_t k = columns[c];
        if (a.settled[k] != 0) continue;
        const double t = ((costAt(row, k) + m) - u) - a.columnPotential[k];
        if (a.pathCost[k] > t && t == m) {
          a.pathCost[k] = t;
          a.predecessor[k] = j;
          level[k >> 6] |= uint64_t{1} << (k & 63);
          if (lowest == -1 || k < lowest) lowest = k;
        }
      }
      return lowest;
    }
  }
  // No record: look at every column.  The lowest word that may have gained a
  // mark is then simply the first.
  relaxAtLevel<L>(rowOf(s.rows, i), m, u, j, a.columnPotential, n, a.pathCost, a.predecessor, a.settled,
                  s.settledInEight, level);
  return 0;
}

// The rest of a search from the selection of column j (settled, paired) at
// the least path cost m, with an unpaired column at m and every unsettled
// column at m marked: returns the column the method ends the search at.
template <int L>
SOLVER_INLINE int32_t endOnLevel(Searching& s, int32_t j, double m, RelaxationMemo& memo) {
  const SolverArrays& a = s.arrays;
  uint64_t* level = s.records.level;
  int32_t lowWord = 0;
  int32_t current = j;
  for (;;) {
    markedBelow(lowWord, relaxOnLevel<L>(s, current, m, memo));
    current = takeLowestMarked(level, lowWord);
    settle(s, current);
    if (a.columnMate[current] == -1) return current;
  }
}

// When the tie shortcut applies is looked at once a level has held this many
// selections, and again at twice as many, and so on: levels with few ties
// are left alone, and the looks cost a pass over the columns now and then.
constexpr int32_t firstLookAtLevel = 8;

// ---------------------------------------------------------------------------
// One search

template <int L>
SOLVER_INLINE int32_t shortestAugmentingPath(Searching& s, int32_t startRow) {
  const SolverArrays& a = s.arrays;
  const int32_t n = s.n;
  const double* u = a.rowPotential;
  const double* v = a.columnPotential;
  double* pathCost = a.pathCost;
  int32_t* settled = a.settled;
  const int32_t* columnMate = a.columnMate;

  bool sawNaN = false;
  int32_t best = startPaths<L>(rowOf(s.rows, startRow), u[startRow], v, n, pathCost, a.predecessor, settled,
                               s.settledInEight, sawNaN);

  // The selection.  Relaxing never makes a path cost NaN (a NaN t replaces
  // nothing), so without NaN at the start the cheapest column is the one the
  // passes found, or, when every unsettled path cost is +infinity, the first
  // unsettled column.  With NaN, the first unsettled column is the candidate
  // of the scan: when it is NaN nothing displaces it, otherwise the cheapest
  // is as before.
  int32_t first = 0;
  auto choose = [&]() -> int32_t {
    if (!sawNaN && best != -1) return best;
    while (settled[first] != 0) ++first;
    if (best == -1 || pathCost[first] != pathCost[first]) return first;
    return best;
  };

  RelaxationMemo memo{};
  double level = infinity;  // the path cost of the selections in a row, and how many
  int32_t onLevel = 0;
  int32_t nextLook = firstLookAtLevel;
  int32_t j = choose();
  for (;;) {
    settle(s, j);
    if (columnMate[j] == -1) return j;
    const double m = pathCost[j];
    const int32_t i = columnMate[j];
    // With m NaN or +infinity, t is NaN or +infinity for every column, and
    // no path cost is above +infinity: the relaxation changes nothing.  The
    // cheapest column found before stays the cheapest (it was not j, whose
    // path cost is no candidate there).
    if (!(m < infinity)) {
      j = choose();
      continue;
    }
    if (s.ties) {
      if (m == level) {
        ++onLevel;
      } else {
        level = m;
        onLevel = 1;
        nextLook = firstLookAtLevel;
      }
      if (onLevel == nextLook) {
        if (markLevel(n, m, pathCost, settled, columnMate, s.records.level)) return endOnLevel<L>(s, j, m, memo);
        nextLook *= 2;
      }
    }
    const bool paddingRow = i >= s.rows.realRows;
    if (paddingRow && seen(memo, u[i], m)) {
      if (j == best) {
        best = nextOnLevel(n, j, m, pathCost, settled);
        if (best == -1) best = cheapestUnsettled<L>(n, pathCost, settled);
      }
      j = choose();
      continue;
    }
    const CostRow row = rowOf(s.rows, i);
    best = relaxAndSelect<L>(row, m, u[i], j, v, n, pathCost, a.predecessor, settled, s.settledInEight);
    if (paddingRow) remember(memo, u[i], m);
    j = choose();
  }
}

// ---------------------------------------------------------------------------
// Padding columns of tall matrices
//
// In a tall matrix every padding column costs paddingCost in every row, and
// step 3 gives them all the same potential.  Two padding columns whose
// potentials are still that one, bit for bit, are alike in every step of a
// search: the start gives both (paddingCost - u) - v, every relaxation gives
// both ((paddingCost + m) - u) - v and so changes both or neither, so while
// unsettled they hold the same path cost and predecessor; and since they tie,
// selections take them in index order.  These "members" are kept as one
// class: one path cost and one predecessor for all unsettled members, and the
// lowest-numbered unsettled member standing for them in the selection, as
// what it is, a column of that path cost and index.  A member's path cost and
// predecessor are written into the arrays when it is selected, which is all
// that the potentials and the flip read.  A padding column whose potential
// changes leaves the class and is treated as a column of its own from then
// on, as the real columns are; past a list of touchedCapacity of them (an
// eighth of the padding columns at most, or four), or at a search whose start meets a
// NaN, the class is given up and the searches run as for any matrix.  A relaxation through a row then costs the row's
// real columns, the padding columns that left, and one comparison for all
// the members, instead of every column.

// The lowest member from column `from` on, or n.
int32_t nextMember(const Searching& s, int32_t from) {
  const int32_t first = s.rows.realColumns;
  const int32_t bits = s.n - first;
  for (int32_t bit = from - first; bit < bits; bit = (bit | 63) + 1) {
    const uint64_t word = s.padding.members[bit >> 6] >> (bit & 63);
    if (word != 0) return first + bit + __builtin_ctzll(word);
  }
  return s.n;
}

// Padding column k leaves the class.
void leaveClass(Searching& s, int32_t k) {
  PaddingClass& c = s.padding;
  const int32_t bit = k - s.rows.realColumns;
  c.members[bit >> 6] &= ~(uint64_t{1} << (bit & 63));
  if (c.touchedCount == c.touchedCapacity)
    c.on = false;
  else
    c.touched[c.touchedCount++] = k;
}

// One search with the class, or -1 when the class is given up (the search
// is then to run as for any matrix: the potentials and pairs are as they
// were, and everything else it wrote is rewritten then).
template <int L>
SOLVER_INLINE int32_t searchWithPaddingClass(Searching& s, int32_t startRow) {
  const SolverArrays& a = s.arrays;
  PaddingClass& c = s.padding;
  const int32_t n = s.n;
  const int32_t realColumns = s.rows.realColumns;
  const double* u = a.rowPotential;
  const double* v = a.columnPotential;
  double* pathCost = a.pathCost;
  int32_t* predecessor = a.predecessor;
  int32_t* settled = a.settled;
  const int32_t* columnMate = a.columnMate;
  double memberPotential;
  std::memcpy(&memberPotential, &c.potentialBits, sizeof memberPotential);

  // The start, for the real columns (a pass), the columns that left the
  // class, and the class.
  bool sawNaN = false;
  const double us = u[startRow];
  const int32_t fromReal = startPaths<L>(rowOf(s.rows, startRow), us, v, realColumns, pathCost, predecessor, settled,
                                         s.settledInEight, sawNaN);
  Cheapest best{fromReal >= 0 ? pathCost[fromReal] : infinity, fromReal};
  for (int32_t q = 0; q < c.touchedCount; ++q) {
    const int32_t k = c.touched[q];
    const double p = (paddingCost - us) - v[k];
    pathCost[k] = p;
    predecessor[k] = -1;
    settled[k] = 0;
    sawNaN = sawNaN || p != p;
    offerColumn(best, p, k);
  }
  double memberCost = (paddingCost - us) - memberPotential;
  int32_t memberPredecessor = -1;
  if (sawNaN || memberCost != memberCost) {
    c.on = false;
    return -1;
  }
  int32_t representative = nextMember(s, realColumns);

  // No path cost is NaN, and none becomes NaN: the cheapest column, lowest
  // index among equals.  When every unsettled path cost is +infinity (the
  // method then takes the lowest-numbered unsettled column, and relaxes
  // through it to no effect) the class is given up as well: the search is
  // then run as for any matrix, which rewrites everything this one wrote.
  auto choose = [&]() -> int32_t {
    if (representative < n && memberCost < infinity &&
        (best.index == -1 || memberCost < best.value ||
         (memberCost == best.value && representative < best.index)))
      return representative;
    return best.index;
  };

  int32_t j = choose();
  for (;;) {
    if (j == -1) {
      c.on = false;
      return -1;
    }
    const bool member = j == representative;
    if (member) {
      pathCost[j] = memberCost;
      predecessor[j] = memberPredecessor;
    }
    settle(s, j);
    if (member) representative = nextMember(s, j + 1);
    if (columnMate[j] == -1) break;
    const double m = pathCost[j];
    const int32_t i = columnMate[j];
    const double ui = u[i];
    const int32_t r = relaxAndSelect<L>(rowOf(s.rows, i), m, ui, j, v, realColumns, pathCost, predecessor, settled,
                                        s.settledInEight);
    best = {r >= 0 ? pathCost[r] : infinity, r};
    for (int32_t q = 0; q < c.touchedCount; ++q) {
      const int32_t k = c.touched[q];
      if (settled[k] != 0) continue;
      const double t = ((paddingCost + m) - ui) - v[k];
      if (pathCost[k] > t) {
        pathCost[k] = t;
        predecessor[k] = j;
      }
      offerColumn(best, pathCost[k], k);
    }
    const double t = ((paddingCost + m) - ui) - memberPotential;
    if (memberCost > t) {
      memberCost = t;
      memberPredecessor = j;
    }
    j = choose();
  }
  c.settledBelow = representative;
  return j;
}

// updatePotentials for a search with the class: the settled columns are the
// real ones, those that left the class, and the members below settledBelow.
// Members whose potential changes leave the class; the settled members are
// unsettled again for the next search.
void updatePotentialsWithClass(Searching& s, int32_t startRow, int32_t endColumn) {
  const SolverArrays& a = s.arrays;
  const int32_t realColumns = s.rows.realColumns;
  const double d = a.pathCost[endColumn];
  auto update = [&](int32_t k) {
    if (a.settled[k] != 1 || k == endColumn) return;
    const double delta = a.pathCost[k] - d;
    const int32_t row = a.columnMate[k];
    a.columnPotential[k] = a.columnPotential[k] + delta;
    a.rowPotential[row] = a.rowPotential[row] - delta;
  };
  for (int32_t k = 0; k < realColumns; ++k) update(k);
  const int32_t touchedBefore = s.padding.touchedCount;
  for (int32_t q = 0; q < touchedBefore; ++q) update(s.padding.touched[q]);
  for (int32_t k = nextMember(s, realColumns); k < s.padding.settledBelow; k = nextMember(s, k + 1)) {
    update(k);
    a.settled[k] = 0;
    if (bitsOf(a.columnPotential[k]) != s.padding.potentialBits) leaveClass(s, k);
  }
  a.rowPotential[startRow] = a.rowPotential[startRow] + d;
}

// Keeps the reduced costs of all paired cells at zero once the path is
// flipped.  Only the settled columns other than endColumn, the rows paired
// with them (read from columnMate before the flip) and startRow change.
void updatePotentials(Searching& s, int32_t startRow, int32_t endColumn) {
  const SolverArrays& a = s.arrays;
  const bool tracking = s.ties && s.records.capacity > 0;
  const double d = a.pathCost[endColumn];
  bool columnMoved = false;
  for (int32_t k = 0; k < s.n; ++k) {
    if (a.settled[k] != 1 || k == endColumn) continue;
    const double delta = a.pathCost[k] - d;
    const int32_t row = a.columnMate[k];
    a.columnPotential[k] = a.columnPotential[k] + delta;
    a.rowPotential[row] = a.rowPotential[row] - delta;
    if (tracking && delta != 0.0) {
      columnMoved = true;
      if (row < s.rows.realRows) s.records.count[row] = -1;
    }
  }
  a.rowPotential[startRow] = a.rowPotential[startRow] + d;
  if (tracking && d != 0.0 && startRow < s.rows.realRows) s.records.count[startRow] = -1;
  if (columnMoved) ++s.records.epoch;
}

// Walks the path back from endColumn: every row on it moves one column
// further along, and startRow takes the first column of the path.
void flipPath(const SolverArrays& a, int32_t startRow, int32_t endColumn) {
  int32_t j = endColumn;
  while (a.predecessor[j] >= 0) {
    const int32_t p = a.predecessor[j];
    a.columnMate[j] = a.columnMate[p];
    a.rowMate[a.columnMate[j]] = j;
    j = p;
  }
  a.columnMate[j] = startRow;
  a.rowMate[startRow] = j;
}

// Every search, each from the lowest-numbered unpaired row.  Rows never
// become unpaired again, so that row is looked for from the previous one on.
template <int L>
SOLVER_INLINE void searchAllWithLanes(const CostRows& rows, const SolverArrays& arrays, int32_t pairedCount,
                                      bool wholeNumbers, uint64_t* scratch) {
  const int32_t n = rows.n;
  const ScratchLayout layout = scratchLayout(rows.realRows, rows.realColumns, n, wholeNumbers);
  uint64_t eightOnStack[1] = {0};
  uint64_t* eightWords = layout.eightWords > 0 ? scratch : eightOnStack;
  Searching s{rows,  arrays, n, reinterpret_cast<uint8_t*>(eightWords), false, {nullptr, nullptr, nullptr, nullptr, 0, 0},
              {false, 0, nullptr, nullptr, 0, 0, 0}};
  if (layout.levelWords > 0) {
    s.ties = true;
    s.records.level = scratch + layout.eightWords + layout.classWords + layout.touchedWords;
    s.records.capacity = layout.capacity;
    if (layout.capacity > 0) {
      int32_t* ints = reinterpret_cast<int32_t*>(s.records.level + layout.levelWords);
      s.records.count = ints;
      s.records.epochOf = ints + rows.realRows;
      s.records.columns = ints + 2 * static_cast<std::ptrdiff_t>(rows.realRows);
      for (int32_t i = 0; i < rows.realRows; ++i) {
        s.records.count[i] = -1;
        s.records.epochOf[i] = -1;
      }
    }
  }
  if (layout.classWords > 0 && rows.squareRows == nullptr) {
    PaddingClass& c = s.padding;
    c.on = true;
    // Step 3 gave every padding column the same potential.
    c.potentialBits = bitsOf(arrays.columnPotential[rows.realColumns]);
    c.members = scratch + layout.eightWords;
    c.touched = reinterpret_cast<int32_t*>(c.members + layout.classWords);
    c.touchedCount = 0;
    c.touchedCapacity = layout.touchedCapacity;
    // Every padding column is a member; the bits past the last are not.
    const int32_t paddingColumns = n - rows.realColumns;
    for (int32_t w = 0; w < layout.classWords; ++w) c.members[w] = ~uint64_t{0};
    if (paddingColumns % 64 != 0) c.members[layout.classWords - 1] = (uint64_t{1} << (paddingColumns % 64)) - 1;
  }
  int32_t startRow = 0;
  while (pairedCount < n) {
    while (arrays.rowMate[startRow] != -1) ++startRow;
    int32_t endColumn = -1;
    if (s.padding.on) {
      endColumn = searchWithPaddingClass<L>(s, startRow);
      if (endColumn >= 0) updatePotentialsWithClass(s, startRow, endColumn);
    }
    if (endColumn < 0) {
      endColumn = shortestAugmentingPath<L>(s, startRow);
      updatePotentials(s, startRow, endColumn);
    }
    flipPath(arrays, startRow, endColumn);
    ++pairedCount;
  }
}

#if SOLVER_DISPATCH
SOLVER_TARGET_AVX512 void searchAllAvx512(const CostRows& rows, const SolverArrays& arrays, int32_t pairedCount,
                                          bool wholeNumbers, uint64_t* scratch) {
  searchAllWithLanes<8>(rows, arrays, pairedCount, wholeNumbers, scratch);
}
SOLVER_TARGET_AVX2 void searchAllAvx2(const CostRows& rows, const SolverArrays& arrays, int32_t pairedCount,
                                      bool wholeNumbers, uint64_t* scratch) {
  searchAllWithLanes<4>(rows, arrays, pairedCount, wholeNumbers, scratch);
}
SOLVER_TARGET_AVX2 void searchAllEightLanesAvx2(const CostRows& rows, const SolverArrays& arrays,
                                                int32_t pairedCount, bool wholeNumbers, uint64_t* scratch) {
  searchAllWithLanes<8>(rows, arrays, pairedCount, wholeNumbers, scratch);
}
#endif
void searchAllPlain(const CostRows& rows, const SolverArrays& arrays, int32_t pairedCount, bool wholeNumbers,
                    uint64_t* scratch) {
  searchAllWithLanes<1>(rows, arrays, pairedCount, wholeNumbers, scratch);
}

}  // namespace

std::size_t searchScratchBytes(int32_t realRows, int32_t realColumns, int32_t n, bool wholeNumbers) {
  return scratchLayout(realRows, realColumns, n, wholeNumbers).bytes;
}

void searchAll(const CostRows& rows, const SolverArrays& arrays, int32_t pairedCount, bool wholeNumbers,
               uint64_t* scratch, SolverInstructionSet isa) {
  switch (isa) {
#if SOLVER_DISPATCH
    case SolverInstructionSet::avx512:
      searchAllAvx512(rows, arrays, pairedCount, wholeNumbers, scratch);
      return;
    case SolverInstructionSet::avx2:
      searchAllAvx2(rows, arrays, pairedCount, wholeNumbers, scratch);
      return;
    case SolverInstructionSet::avx512LanesOnAvx2:
      searchAllEightLanesAvx2(rows, arrays, pairedCount, wholeNumbers, scratch);
      return;
#endif
    default:
      searchAllPlain(rows, arrays, pairedCount, wholeNumbers, scratch);
  }
}
