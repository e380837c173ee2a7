#pragma once

// Tall matrices: the padding columns grouped by potential, the searches that
// use the groups (with the walk of paddingWalk.h) and the potential
// update after them.  Internal to the tall path.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "belowLevel.h"
#include "groupMembers.h"
#include "paddingWalk.h"
#include "tallSearching.h"

namespace searching {

// Groups of padding columns
//
// In a tall matrix every padding column costs paddingCost in every row.  Two
// padding columns whose potentials are equal bit for bit are alike in every
// step of a search: the start gives both (paddingCost - u) - v, a relaxation
// through a column of path cost m and row i gives both
// ((paddingCost + m) - u_i) - v, so while unsettled they hold the same path
// cost and predecessor, and since they tie, selections take them in index
// order.  The padding columns are kept in groups, one per potential (a bit
// set per group): per search, one path cost and one predecessor per group,
// and its lowest-numbered unsettled member ("representative") stands for it
// in the selection as what it is, a column of that path cost and index.  The
// members of a group are settled in index order, so those settled in a
// search are the members below the representative; the path costs they were
// settled at are kept as ranges ("segments"), which is all the potential
// update reads.  A member's path cost and predecessor are written when it
// is selected alone or when its row lowers a path cost in the walk; the flip
// reads only predecessors of columns whose relaxation lowered a path cost,
// and those are always among them (paddingWalk.h).  After a search the
// settled members whose potential changed move to the group of their new
// potential.  Unpaired padding columns never change potential (only settled
// columns other than the end column do), so they all stay in group 0, that of
// the potential the column minima gave every padding column.
//
// The padding part of a relaxation is one number: with X = (paddingCost + m)
// - u_i, the method gives every unsettled member of group g the value
// fl(X - v_g), which is non-decreasing in X.  So each group's path cost is
// fl(Xleast - v_g), Xleast the least X of the search so far (the start counts
// with X = paddingCost - u_start), and a relaxation whose X is not below
// Xleast changes no group: it is left out for the groups.
//
// The groups are placed only on matrices whose costs are all finite and at
// most 2^960 in magnitude (tallState.h): no path cost is then NaN or
// infinite, so the least one is always below +infinity and a selection
// always finds a column.  A search with more settled ranges than the
// segments hold records the rest member by member (groupMembers.h).  After
// a search that makes more distinct potentials than groups, the groups are
// given up, between two searches: the arrays hold every potential, so the
// searches go on as for any matrix.

// One search with the groups; returns the unpaired column where its path
// ends.
template <int L>
COPY_INLINE int32_t searchWithPaddingGroups(TallSearching& s, int32_t startRow) {
  const MethodArrays& a = s.arrays;
  PaddingGroups& p = s.groups;
  const int32_t n = s.n;
  const int32_t realColumns = s.rows.realColumns;
  const double* u = a.rowPotential;
  const double* v = a.columnPotential;
  double* pathCost = a.pathCost;
  int32_t* predecessor = a.predecessor;
  int32_t* settled = a.settled;
  const int32_t* columnMate = a.columnMate;
  const double us = u[startRow];
  // No path cost is NaN (above): the cheapest real column is the select
  // step's whatever the start found.
  const int32_t fromReal = startRealPaths<L>(s, startRow).cheapest;
  Cheapest best{fromReal >= 0 ? pathCost[fromReal] : infinity, fromReal};
  GroupSearch gs;
  const double x0 = paddingCost - us;
  double xLeast = x0;
  for (int32_t g = 0; g < p.count; ++g) {
    gs.cost[g] = x0 - p.potential[g];
    gs.predecessor[g] = -1;
    gs.representative[g] = p.size[g] > 0 ? nextMember(s, g, realColumns) : n;
    gs.openFrom[g] = -1;
  }
  p.segmentCount = 0;
  p.spilledFrom = n;
  p.spilledTo = n;
  int32_t realSettled = 0;
  BelowLevel below;
  below.on = false;
  below.lost = false;
  below.count = 0;

  // The cheapest column, lowest index among equals (real columns come before
  // every member); no path cost is NaN or +infinity, and none becomes so,
  // and an unpaired column is among them.
  int32_t chosenGroup = -1;
  auto choose = [&]() COPY_LAMBDA -> int32_t {
    Cheapest c = best;
    chosenGroup = -1;
    for (int32_t g = 0; g < p.count; ++g) {
      const int32_t k = gs.representative[g];
      const double cost = gs.cost[g];
      if (k >= n || !(cost < infinity)) continue;
      if (c.index == -1 || cost < c.value || (cost == c.value && k < c.index)) {
        c = {cost, k};
        chosenGroup = g;
      }
    }
    return c.index;
  };

  for (;;) {
    int32_t j = choose();
    if (chosenGroup >= 0) {
      const double level = gs.cost[chosenGroup];
      const int32_t f = p.lowestFree;
      if (j < f && f < n && (best.index == -1 || best.value > level)) {
        int32_t freeGroup = 0;
        while (freeGroup < p.count && !isMember(s, freeGroup, f)) ++freeGroup;
        if (freeGroup < p.count && gs.cost[freeGroup] == level) {
          // Every unsettled real column is above the level: none to list.
          if (!below.on) {
            below.on = true;
            below.freeGroup = freeGroup;
          }
          walkLevel<L>(s, gs, j, level, xLeast, best, realSettled == realColumns, below.lost ? nullptr : &below);
          // The member the walk stopped at, f, or a real column it brought
          // to the level.
          j = choose();
        }
      }
    }
    if (chosenGroup >= 0) {
      const int32_t g = chosenGroup;
      pathCost[j] = gs.cost[g];
      predecessor[j] = gs.predecessor[g];
      settleRange(s, gs, g, j, j + 1, gs.cost[g]);
      gs.representative[g] = nextMember(s, g, j + 1);
    } else {
      settle(s, j);
      ++realSettled;
    }
    if (columnMate[j] == -1) {
      closeSegments(s, gs);
      return j;
    }
    const double m = pathCost[j];
    const int32_t i = columnMate[j];
    const double ui = u[i];
    if (below.on && !below.lost) {
      // Past the first walk: only the real columns that come to the level
      // of f's group or below are written (belowLevel.h).
      const double level = gs.cost[below.freeGroup];
      const CostRow row = rowOf(s.rows, i);
      if (p.rowBound != nullptr && boundClearsRow(p, i, ui, m, level)) {
        p.rowBoundMisses[i] = 0;
        const int32_t* leftOut = p.rowBoundColumns + static_cast<std::ptrdiff_t>(i) * (nearColumns + 1);
        for (int32_t e = 1; e <= leftOut[0]; ++e) {
          const int32_t c = leftOut[e];
          if (settled[c] != 0) continue;
          const double t = ((row.real[c] + m) - ui) - v[c];
          if (t <= level) takeBelow(below, t, level, c, j, pathCost, predecessor);
        }
      } else {
        relaxBelow<L>(row, m, ui, j, v, realColumns, level, pathCost, predecessor, settled, below);
        // A bound that keeps failing (rows with ties: other reduced costs
        // of zero) is taken again after 1, 2, 4, ... misses only.
        if (p.rowBound != nullptr) {
          const int32_t misses = ++p.rowBoundMisses[i];
          if ((misses & (misses - 1)) == 0 || p.boundTakenAt[i] != static_cast<int32_t>(p.realRises))
            takeRowBound<L>(s, i);
        }
      }
      if (!below.lost) {
        best = cheapestBelow(below, level, pathCost, settled);
      } else {
        const int32_t r = cheapestUnsettled<L>(realColumns, pathCost, settled);
        best = {r >= 0 ? pathCost[r] : infinity, r};
      }
    } else {
      const int32_t r = relaxRealColumns<L>(s, i, m, j);
      best = {r >= 0 ? pathCost[r] : infinity, r};
    }
    const double x = (paddingCost + m) - ui;
    if (x < xLeast) {
      xLeast = x;
      for (int32_t g = 0; g < p.count; ++g) {
        if (gs.representative[g] >= n) continue;
        const double t = x - p.potential[g];
        if (gs.cost[g] > t) {
          gs.cost[g] = t;
          gs.predecessor[g] = j;
        }
      }
    }
  }
}

// The group of potential bits `bits`, made from an empty one when there is
// none; -1 when every group is in use.
COPY_INLINE int32_t groupOf(PaddingGroups& p, uint64_t bits, double potential) {
  for (int32_t g = 0; g < p.count; ++g)
    if (p.size[g] > 0 && p.bits[g] == bits) return g;
  for (int32_t g = 1; g < p.count; ++g)
    if (p.size[g] == 0) {
      p.bits[g] = bits;
      p.potential[g] = potential;
      return g;
    }
  if (p.count == p.capacity) return -1;
  const int32_t g = p.count++;
  p.bits[g] = bits;
  p.potential[g] = potential;
  p.size[g] = 0;
  return g;
}

// updatePotentials for a search with the groups: the settled columns are the
// real ones marked settled, the members in the segments, and the members
// marked settled in the spilled range (groupMembers.h).  A segment settled at
// the end column's path cost changes nothing (delta is +0.0, and v + 0.0
// gives v back unless v is -0.0, which is tested), so it costs one test.
// Members whose potential changed then move to their new group.
COPY_INLINE void updatePotentialsWithGroups(TallSearching& s, int32_t startRow, int32_t endColumn) {
  const MethodArrays& a = s.arrays;
  PaddingGroups& p = s.groups;
  const int32_t realColumns = s.rows.realColumns;
  const double d = a.pathCost[endColumn];
  bool rose = false;
  for (int32_t k = 0; k < realColumns; ++k) {
    if (a.settled[k] != 1 || k == endColumn) continue;
    const double delta = a.pathCost[k] - d;
    const int32_t row = a.columnMate[k];
    a.columnPotential[k] = a.columnPotential[k] + delta;
    const double uOld = a.rowPotential[row];
    a.rowPotential[row] = a.rowPotential[row] - delta;
    lowerRowBound(p, row, uOld, a.rowPotential[row]);
    // Any change that is not a fall (a rise, or a NaN) makes every q stale.
    if (!(delta <= 0.0)) rose = true;
    const double magnitude = std::fabs(a.columnPotential[k]);
    if (!(magnitude <= p.vMax)) p.vMax = magnitude;
  }
  auto changes = [&](const GroupSegment& seg) COPY_LAMBDA {
    const double delta = seg.cost - d;
    return bitsOf(delta) != 0 || bitsOf(p.potential[seg.group] + delta) != p.bits[seg.group];
  };
  for (int32_t q = 0; q < p.segmentCount; ++q) {
    const GroupSegment& seg = p.segments[q];
    if (!changes(seg)) continue;
    const double delta = seg.cost - d;
    for (int32_t k = nextMember(s, seg.group, seg.from); k < seg.to; k = nextMember(s, seg.group, k + 1)) {
      if (k == endColumn) continue;
      const int32_t row = a.columnMate[k];
      a.columnPotential[k] = a.columnPotential[k] + delta;
      const double uOld = a.rowPotential[row];
      a.rowPotential[row] = a.rowPotential[row] - delta;
      lowerRowBound(p, row, uOld, a.rowPotential[row]);
      markBlockStale(s, k);
    }
  }
  auto spilled = [&](int32_t k) COPY_LAMBDA { return a.settled[k] == 1 && k != endColumn; };
  for (int32_t k = p.spilledFrom; k < p.spilledTo; ++k) {
    if (!spilled(k)) continue;
    const double delta = a.pathCost[k] - d;
    const int32_t row = a.columnMate[k];
    a.columnPotential[k] = a.columnPotential[k] + delta;
    const double uOld = a.rowPotential[row];
    a.rowPotential[row] = a.rowPotential[row] - delta;
    lowerRowBound(p, row, uOld, a.rowPotential[row]);
    markBlockStale(s, k);
  }
  const double uStart = a.rowPotential[startRow];
  a.rowPotential[startRow] = a.rowPotential[startRow] + d;
  lowerRowBound(p, startRow, uStart, a.rowPotential[startRow]);
  if (rose) ++p.realRises;

  // Every row whose potential changed takes its q again.
  for (int32_t k = 0; k < realColumns; ++k)
    if (a.settled[k] == 1 && k != endColumn) refreshRow(s, a.columnMate[k]);
  refreshRow(s, startRow);
  for (int32_t q = 0; q < p.segmentCount; ++q) {
    const GroupSegment& seg = p.segments[q];
    if (!changes(seg)) continue;
    for (int32_t k = nextMember(s, seg.group, seg.from); k < seg.to; k = nextMember(s, seg.group, k + 1))
      if (k != endColumn) refreshRow(s, a.columnMate[k]);
  }
  for (int32_t k = p.spilledFrom; k < p.spilledTo; ++k)
    if (spilled(k)) refreshRow(s, a.columnMate[k]);
  // The moves.  A member moved into a group whose segment comes later is
  // met there again at the potential of that group, and stays.
  for (int32_t q = 0; q < p.segmentCount && p.on; ++q) {
    const GroupSegment& seg = p.segments[q];
    if (!changes(seg)) continue;
    const int32_t g = seg.group;
    for (int32_t k = nextMember(s, g, seg.from); k < seg.to; k = nextMember(s, g, k + 1)) {
      const uint64_t bits = bitsOf(a.columnPotential[k]);
      if (bits == p.bits[g]) continue;
      const int32_t h = groupOf(p, bits, a.columnPotential[k]);
      if (h < 0) {
        p.on = false;
        break;
      }
      const int32_t bit = k - realColumns;
      p.masks[static_cast<std::ptrdiff_t>(g) * p.words + (bit >> 6)] &= ~(uint64_t{1} << (bit & 63));
      p.masks[static_cast<std::ptrdiff_t>(h) * p.words + (bit >> 6)] |= uint64_t{1} << (bit & 63);
      --p.size[g];
      ++p.size[h];
    }
  }
  for (int32_t k = p.spilledFrom; k < p.spilledTo; ++k) {
    if (a.settled[k] != 1) continue;
    a.settled[k] = 0;
    if (!p.on || k == endColumn) continue;
    int32_t g = 0;
    while (!isMember(s, g, k)) ++g;
    const uint64_t bits = bitsOf(a.columnPotential[k]);
    if (bits == p.bits[g]) continue;
    const int32_t h = groupOf(p, bits, a.columnPotential[k]);
    if (h < 0) {
      p.on = false;
      continue;
    }
    const int32_t bit = k - realColumns;
    p.masks[static_cast<std::ptrdiff_t>(g) * p.words + (bit >> 6)] &= ~(uint64_t{1} << (bit & 63));
    p.masks[static_cast<std::ptrdiff_t>(h) * p.words + (bit >> 6)] |= uint64_t{1} << (bit & 63);
    --p.size[g];
    ++p.size[h];
  }
}

// After the flip: the padding columns on the path have new rows, so their
// blocks are taken again, and the lowest unpaired padding column may move on.
template <int L>
COPY_INLINE void afterFlipWithGroups(TallSearching& s, int32_t endColumn) {
  const MethodArrays& a = s.arrays;
  for (int32_t j = endColumn;; j = a.predecessor[j]) {
    rowChanged<L>(s, j);
    if (a.predecessor[j] < 0) break;
  }
  PaddingGroups& p = s.groups;
  while (p.lowestFree < s.n && a.columnMate[p.lowestFree] != -1) ++p.lowestFree;
}

}  // namespace searching
