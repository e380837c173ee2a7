#pragma once

// Tall matrices: the walk over the padding level that ends a search, taken
// in bulk where relaxations provably change nothing the search reads.
// Internal to the tall path (paddingGroups.h says what the groups are).

#include <cmath>
#include <cstdint>
#include <cstring>

#include "belowLevel.h"
#include "groupMembers.h"
#include "tallSearching.h"

namespace searching {

// The walk.  Once the cheapest column is a member at a level H that equals
// the path cost of the group holding the lowest-numbered unpaired padding
// column f, with every unsettled real column above H, the method settles the
// members at level H in index order, each relaxing through its row, until f,
// which ends the search; unless a relaxation on the way lowers a group or
// brings a real column to H or below.  A member whose row r provably does
// neither ((paddingCost + H) - u_r not below Xleast, and every unsettled real
// column of row r reaching more than H) is settled without its relaxation.
// That leaves the method's course as it is: no group changes, so every
// group's path cost and predecessor are the method's; the real columns' path
// costs differ from the method's only where a left-out relaxation would have
// lowered them, to a value above H.  From then on the group of f holds a
// path cost of at most H (group path costs only fall), so f beats every real
// column above H, and the search ends at f or before without selecting one:
// such a column's path cost and predecessor are never read.  A real column
// whose method path cost comes to H or below gets it from a relaxation that
// is done (the left-out ones gave more), and the first one to give it, the
// method's predecessor, is the same.  So the path that is flipped holds no
// member whose relaxation was left out.  The same holds for a relaxation
// done on part of a row: a row whose real columns other than a few listed
// ones provably stay above H is relaxed on the listed ones only (exactly as
// the method relaxes them), and the walk goes on when none of them came to
// H or below.
//
// The tests.  The padding part is exact: (paddingCost + H) - u_r is the X of
// the relaxation.  The real part rests on q_r, the least of
// fl(fl(c_rk - u_r) - v_k) over the real columns, taken when u_r last changed
// or since (a real column potential that rises makes every q_r stale; one
// that falls only raises the exact reduced costs).  With C bounding |c|, V
// bounding every |v_k| the call has seen and eps = 2^-53, the exact reduced
// cost is at least q_r - 2.0001 eps (C + |u_r| + V), and the method's
// ((c + H) - u_r) - v_k lies within 3.0001 eps S of its exact value,
// S = C + |H| + |u_r| + V.  So q_r > 2^-48 S (more than 5.0002 eps S, with
// the sum's own rounding) proves every such value above H.  While S stays
// below 2^1000 none of these sums overflows.  For whole-number matrices q_r
// is exact, and the test asks in effect q_r >= 1.  Per block of 64 padding
// columns, the greatest u, the greatest |u| and the least q over the rows
// paired with them let whole blocks pass at once (both tests are monotone in
// u and q); the rows near a tie (q small) are listed, so that the others pass
// by the least q outside the list.  A row that does not pass by a bound is
// taken on its own: by its near columns (the nearColumns of least q) when
// the least q of the others passes the bound, else by computing, as the
// method does, whether any unsettled real column comes to H or below.  The
// first member that may change something is selected and relaxed as the
// method does.  With one or two real columns the summaries are compact (no
// list of rows near a tie), and with every real column settled only the
// padding part is tested.
//
COPY_INLINE void markBlockStale(TallSearching& s, int32_t k) {
  if (k < s.rows.realColumns) return;
  const int32_t w = (k - s.rows.realColumns) >> 6;
  if (s.groups.blocks != nullptr)
    s.groups.blocks[w].takenAt = -1;
  else
    s.groups.compactBlocks[w >> s.groups.compactShift].takenAt = -1;
}

// The compact summary of the block holding word w (a NaN potential stays
// NaN in it).
template <int L>
COPY_INLINE const CompactSummary& compactSummary(TallSearching& s, int32_t w) {
  PaddingGroups& p = s.groups;
  const int32_t block = w >> p.compactShift;
  CompactSummary& b = p.compactBlocks[block];
  if (b.takenAt == p.realRises) return b;
  b.uMax = -infinity;
  b.uAbsMax = 0.0;
  b.qLeast = infinity;
  const int32_t first = s.rows.realColumns + (block << p.compactShift) * 64;
  const int32_t span = 64 << p.compactShift;
  const int32_t last = s.n - first > span ? first + span : s.n;
  for (int32_t k = first; k < last; ++k) {
    const int32_t r = s.arrays.columnMate[k];
    if (r < 0) continue;
    const double u = s.arrays.rowPotential[r];
    if (!(u <= b.uMax) && b.uMax == b.uMax) b.uMax = u;
    const double a = std::fabs(u);
    if (!(a <= b.uAbsMax) && b.uAbsMax == b.uAbsMax) b.uAbsMax = a;
    const double q = leastReducedCost<L>(s, r);
    if (!(q >= b.qLeast)) b.qLeast = q;
  }
  b.takenAt = p.realRises;
  return b;
}

// Rows whose q is below this fraction of C + |u_r| + V are listed in their
// block as near a tie: the block's other rows then usually pass at once.
constexpr double nearTie = 0x1p-30;

// Takes in the row now paired with padding column k (bit `bit` of block b).
// The summary's greatest and least values only ever take a new row in, so
// they stay bounds for every row of the block (a NaN stays).
template <int L>
COPY_INLINE void addRow(TallSearching& s, BlockSummary& b, int32_t k, int32_t bit) {
  const PaddingGroups& p = s.groups;
  const int32_t r = s.arrays.columnMate[k];
  if (r < 0) return;
  const double u = s.arrays.rowPotential[r];
  const double q = rowLeastReduced<L>(s, r);
  if (!(u <= b.uMax) && b.uMax == b.uMax) b.uMax = u;
  const double a = std::fabs(u);
  if (!(a <= b.uAbsMax) && b.uAbsMax == b.uAbsMax) b.uAbsMax = a;
  if (!(q >= b.qLeast)) b.qLeast = q;
  if (q > nearTie * ((p.costMax + a) + p.vMax)) {
    if (q < b.qRest) b.qRest = q;
    b.lowRows &= ~(uint64_t{1} << bit);
  } else {
    b.lowRows |= uint64_t{1} << bit;
  }
}

template <int L>
COPY_INLINE const BlockSummary& blockSummary(TallSearching& s, int32_t w) {
  PaddingGroups& p = s.groups;
  BlockSummary& b = p.blocks[w];
  if (b.takenAt == p.realRises) return b;
  b.uMax = -infinity;
  b.uAbsMax = 0.0;
  b.qLeast = infinity;
  b.qRest = infinity;
  b.lowRows = 0;
  b.additions = 0;
  const int32_t first = s.rows.realColumns + w * 64;
  const int32_t last = first + 64 < s.n ? first + 64 : s.n;
  for (int32_t k = first; k < last; ++k) addRow<L>(s, b, k, k - first);
  b.takenAt = p.realRises;
  return b;
}

// Padding column k has a new row: the row is taken into its block's
// summary, whose bounds then still hold for every row of the block.  Bounds
// kept from rows that left grow loose: after a few additions the summary is
// taken afresh.
constexpr int64_t additionsBeforeAfresh = 16;

template <int L>
COPY_INLINE void rowChanged(TallSearching& s, int32_t k) {
  if (k < s.rows.realColumns) return;
  const int32_t bit = k - s.rows.realColumns;
  if (s.groups.blocks == nullptr) {
    s.groups.compactBlocks[(bit >> 6) >> s.groups.compactShift].takenAt = -1;
    return;
  }
  BlockSummary& b = s.groups.blocks[bit >> 6];
  if (b.takenAt != s.groups.realRises) return;
  if (++b.additions > additionsBeforeAfresh) {
    b.takenAt = -1;
    return;
  }
  addRow<L>(s, b, k, bit & 63);
}

// What the walk at one level tests rows against.
struct WalkLevel {
  double level;    // H
  double shifted;  // paddingCost + H
  double xLeast;   // Xleast of the search
  double baseSum;  // C + |H| + V
};

// Whether relaxing through a row of potential u at level H lowers no group:
// (paddingCost + H) - u is not below Xleast.
COPY_INLINE bool lowersNoGroup(const WalkLevel& w, double u) { return (w.shifted - u) >= w.xLeast; }

// Whether rows of q at least q and |u| at most uAbs bring no real column to
// H or below (the bound above).
COPY_INLINE bool boundHolds(const WalkLevel& w, double uAbs, double q) {
  const double sum = w.baseSum + uAbs;
  if (!(sum < 0x1p1000)) return false;
  return q > 0x1p-48 * sum;
}

// Whether relaxing through row r at path cost H brings an unsettled real
// column to H or below, by the method's own arithmetic (in lanes, each lane
// as the plain loop).  Every unsettled real column is above H when the walk
// runs, so one that comes to H or below is one whose path cost the relaxation
// lowers; one that stays above H is a column the search never selects.
template <int L>
COPY_INLINE bool reachesLevel(const TallSearching& s, int32_t r, double level) {
  const CostRow row = rowOf(s.rows, r);
  const double u = s.arrays.rowPotential[r];
  const double* v = s.arrays.columnPotential;
  const int32_t* settled = s.arrays.settled;
  bool single = false;
  [[maybe_unused]] Masks<L> lanes{};
  [[maybe_unused]] Doubles<L> ll{};
  [[maybe_unused]] Doubles<L> uu{};
  if constexpr (L > 1) {
    ll = splat<L>(level);
    uu = splat<L>(u);
  }
  forEachColumn<L>(
      row, row.realCount,
      [&](int32_t k, const auto& costs, int) COPY_LAMBDA {
        const Doubles<L> t = ((costs() + ll) - uu) - loadDoubles<L>(v + k);
        const Masks<L> open = widenMask<L>(loadInts<L>(settled + k) == splatInt<L>(0));
        lanes |= open & (t <= ll);
      },
      [&](int32_t k, double c) COPY_LAMBDA {
        const double t = ((c + level) - u) - v[k];
        single = single || (settled[k] == 0 && t <= level);
      });
  if constexpr (L > 1) return single || anyLane<L>(lanes);
  return single;
}

// A member k at the walk's level whose row r is not cleared by its block:
// 0 when relaxing through r leaves every real column that matters alone
// (the walk goes on), 1 when it may not (the walk stops before k, and k is
// selected and relaxed as the method does), 2 when it was relaxed here and
// brought a real column to the level or below (the walk stops after k).
// With a list of r's near columns and a rest above the bound, only the
// listed columns can come to the level or below: they are relaxed as the
// method relaxes them, the others are left out (they stay above the level,
// and the search never selects them), and k is written as the settled
// column it is, since it may now be a predecessor.  The caller has tested
// that r lowers no group.
template <int L>
COPY_INLINE int rowOnItsOwn(TallSearching& s, const GroupSearch& gs, const bool* atLevel, int32_t k, int32_t r,
                            const WalkLevel& w, Cheapest& best, BelowLevel* below) {
  PaddingGroups& p = s.groups;
  const MethodArrays& a = s.arrays;
  if (p.rowNear != nullptr) {
    rowLeastReduced<L>(s, r);
    const int32_t* near = p.rowNear + static_cast<std::ptrdiff_t>(r) * (nearColumns + 1);
    const double u = a.rowPotential[r];
    if (near[0] >= 0 && boundHolds(w, std::fabs(u), p.rowRest[r])) {
      int32_t g = 0;
      while (!(atLevel[g] && isMember(s, g, k))) ++g;
      const double m = gs.cost[g];
      const double* row = s.rows.block + static_cast<std::ptrdiff_t>(r) * s.rows.realColumns;
      bool changed = false;
      for (int32_t q = 1; q <= near[0]; ++q) {
        const int32_t c = near[q];
        if (a.settled[c] != 0) continue;
        const double t = ((row[c] + m) - u) - a.columnPotential[c];
        if (a.pathCost[c] > t) {
          // The walk's level is that of f's group: a column brought to it
          // or below is listed for the selection.
          if (below != nullptr && t <= w.level && !(a.pathCost[c] <= w.level)) listBelow(*below, c);
          a.pathCost[c] = t;
          a.predecessor[c] = k;
          changed = true;
          offerColumn(best, t, c);
        }
      }
      if (changed) {
        a.pathCost[k] = m;
        a.predecessor[k] = gs.predecessor[g];
      }
      return best.index != -1 && !(best.value > w.level) ? 2 : 0;
    }
  }
  return reachesLevel<L>(s, r, w.level) ? 1 : 0;
}

// The walk from the member `from` at level `level` towards the unpaired
// padding column f: settles, in bulk, the members at that level up to the
// first one whose row may change something (or up to f), and returns the
// first column not settled (that member, the one after it when it was
// relaxed here, or f).  The caller has checked that f's group is at that
// level and every unsettled real column (best) above it.
template <int L>
COPY_INLINE int32_t walkLevel(TallSearching& s, GroupSearch& gs, int32_t from, double level, double xLeast,
                              Cheapest& best, bool allRealSettled, BelowLevel* below) {
  PaddingGroups& p = s.groups;
  const int32_t first = s.rows.realColumns;
  const int32_t f = p.lowestFree;
  const WalkLevel w{level, paddingCost + level, xLeast, (p.costMax + std::fabs(level)) + p.vMax};
  bool atLevel[maxPaddingGroups];
  for (int32_t g = 0; g < p.count; ++g) atLevel[g] = gs.representative[g] < s.n && gs.cost[g] == level;
  int32_t stop = f;
  bool done = false;
  const int32_t lastWord = (f - 1 - first) >> 6;
  for (int32_t word = (from - first) >> 6; word <= lastWord && !done; ++word) {
    uint64_t merged = 0;
    for (int32_t g = 0; g < p.count; ++g) {
      if (!atLevel[g]) continue;
      uint64_t m = p.masks[static_cast<std::ptrdiff_t>(g) * p.words + word];
      const int32_t repBit = gs.representative[g] - first;
      if ((repBit >> 6) > word) continue;
      if ((repBit >> 6) == word) m &= ~uint64_t{0} << (repBit & 63);
      merged |= m;
    }
    const int32_t fBit = f - first;
    if ((fBit >> 6) == word) merged &= (uint64_t{1} << (fBit & 63)) - 1;
    if (merged == 0) continue;
    if (p.blocks == nullptr) {
      // Compact: as below, without the rows near a tie; with every real
      // column settled, only the groups matter.
      const CompactSummary& c = compactSummary<L>(s, word);
      const bool noGroup = lowersNoGroup(w, c.uMax);
      if (noGroup && (allRealSettled || boundHolds(w, c.uAbsMax, c.qLeast))) continue;
      for (; merged != 0; merged &= merged - 1) {
        const int32_t k = first + word * 64 + __builtin_ctzll(merged);
        const int32_t r = s.arrays.columnMate[k];
        if (!lowersNoGroup(w, s.arrays.rowPotential[r]) ||
            (!allRealSettled && rowOnItsOwn<L>(s, gs, atLevel, k, r, w, best, below) != 0)) {
          stop = k;
          done = true;
          break;
        }
      }
      continue;
    }
    const BlockSummary& b = blockSummary<L>(s, word);
    // Both tests are monotone: the block's greatest u and |u| and least q
    // stand for every row of it.
    const bool noGroup = lowersNoGroup(w, b.uMax);
    if (noGroup && (allRealSettled || boundHolds(w, b.uAbsMax, b.qLeast))) continue;
    // Otherwise the rows outside lowRows may still pass by their bound, and
    // the others are taken one by one.
    const bool restHolds = boundHolds(w, b.uAbsMax, b.qRest);
    if (noGroup && restHolds) merged &= b.lowRows;
    for (; merged != 0; merged &= merged - 1) {
      const int32_t bit = __builtin_ctzll(merged);
      const int32_t k = first + word * 64 + bit;
      const int32_t r = s.arrays.columnMate[k];
      if (!lowersNoGroup(w, s.arrays.rowPotential[r])) {
        stop = k;
        done = true;
        break;
      }
      if (allRealSettled || (!((b.lowRows >> bit) & 1) && restHolds)) continue;
      const int outcome = rowOnItsOwn<L>(s, gs, atLevel, k, r, w, best, below);
      if (outcome != 0) {
        stop = outcome == 1 ? k : k + 1;
        done = true;
        break;
      }
    }
  }
  for (int32_t g = 0; g < p.count; ++g) {
    if (!atLevel[g] || gs.representative[g] >= stop) continue;
    settleRange(s, gs, g, gs.representative[g], stop, gs.cost[g]);
    gs.representative[g] = nextMember(s, g, stop);
  }
  return stop;
}

}  // namespace searching
