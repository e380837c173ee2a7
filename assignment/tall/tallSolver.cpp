/*
 * Pairs the remaining rows of a matrix with more rows than columns by one shortest augmenting path
 * per unpaired row, as though the matrix were padded to a square with columns of one constant
 * cost. Padding columns of equal potential form a group that shares a tentative path cost and
 * predecessor, so a relaxation touches the real columns and the groups, not each padding column.
 * Settled padding columns are logged as segments; the path is read from them and the potentials
 * are updated before the pairing is flipped. The padding entries of the column potentials stay
 * stale until materialise writes them.
 */
#include "tallSolver.h"

#include <cmath>
#include <cstring>

#include "paddingCost.h"

namespace {

// Sizes the fixed group arrays and also serves as the offset that tags moved columns, so every
// group index must stay below it.
constexpr int32_t mostGroups = 32;

// A run of adjacent columns of one group, settled with the same cost and predecessor. It keeps
// both values because the group's own entries go on changing for the members still unsettled.
struct Segment {
  int32_t group;
  int32_t from;  // first padding column (index in the square)
  int32_t to;    // one past the last
  double cost;
  int32_t predecessor;
  int32_t target;
};

// Two NaNs count as equal here, so a NaN potential finds its existing group instead of opening a
// new one each time.
bool sameValue(double a, double b) { return a == b || (a != a && b != b); }

struct Tall {
  const TallProblem& p;
  TallStorage& st;
  TallCounters* counters;
  int32_t n, N;
  // groups
  int32_t groupCount = 0;
  double groupValue[mostGroups];
  int32_t groupSize[mostGroups];
  // Marks a slot claimed during the current update while its size is still zero, so that a second
  // segment can join it and none can overwrite it.
  bool groupFresh[mostGroups];
  // per search
  double groupCost[mostGroups];
  int32_t groupPredecessor[mostGroups];
  // The lowest unsettled member, or n when none is left; members settle in ascending order, so
  // this one index separates settled from unsettled.
  int32_t groupFront[mostGroups];
  std::vector<Segment> segments;

  int32_t nextMember(int32_t g, int32_t from) const {
    const int32_t* groupOf = st.groupOf.data() - N;
    int32_t k = from;
    while (k < n && groupOf[k] != g) ++k;
    return k;
  }
};

}  // namespace

// Needs rows >= columns, since the difference becomes an unsigned size. The path gets one entry
// per column of the square because it visits a column at most once.
TallStorage obtainTallStorage(int32_t rows, int32_t columns) {
  TallStorage s;
  const std::size_t N = static_cast<std::size_t>(columns);
  const std::size_t P = static_cast<std::size_t>(rows - columns);
  s.realPath.resize(N);
  s.realPredecessor.resize(N);
  s.realSettled.resize(N);
  s.settledReal.resize(N);
  s.path.resize(static_cast<std::size_t>(rows));
  s.groupOf.resize(P);
  return s;
}

int32_t solveTall(const TallProblem& problem, int32_t pairedCount, TallStorage& storage, TallCounters* counters) {
  const int32_t n = problem.rows;
  const int32_t N = problem.columns;
  double* u = problem.rowPotential;
  double* v = problem.columnPotential;
  int32_t* rowMate = problem.rowMate;
  int32_t* columnMate = problem.columnMate;
  Tall t{problem, storage, counters, n, N, 0, {}, {}, {}, {}, {}, {}, {}};
  t.segments.reserve(64);
  // Shifted by N so that it is indexed by the column's place in the square, like v and columnMate.
  int32_t* groupOf = storage.groupOf.data() - N;
  double* realPath = storage.realPath.data();
  int32_t* realPredecessor = storage.realPredecessor.data();
  int32_t* realSettled = storage.realSettled.data();
  int32_t* settledReal = storage.settledReal.data();

  // All padding columns start in one group whose value is read from the first of them, so they
  // must enter with equal potentials and there must be at least one.
  t.groupCount = 1;
  for (int32_t g = 0; g < mostGroups; ++g) t.groupFresh[g] = false;
  t.groupValue[0] = v[N];
  t.groupSize[0] = n - N;
  for (int32_t k = N; k < n; ++k) groupOf[k] = 0;

  auto materialise = [&]() {
    for (int32_t k = N; k < n; ++k) v[k] = t.groupValue[groupOf[k]];
  };

  // Never moves back: a flip gives a paired row another column but does not unpair it.
  int32_t startRow = 0;
  while (pairedCount < n) {
    while (rowMate[startRow] != -1) ++startRow;
    if (counters) ++counters->searches;
    const double us = u[startRow];
    const double* row = problem.rowMajor + static_cast<std::ptrdiff_t>(startRow) * N;
    for (int32_t k = 0; k < N; ++k) {
      realPath[k] = (row[k] - us) - v[k];
      realPredecessor[k] = -1;
      realSettled[k] = 0;
    }
    int32_t settledRealCount = 0;
    // Subtracts in the same order as for a real column, so a group's cost is rounded just as each
    // member's own would be.
    const double x0 = paddingCost - us;
    for (int32_t g = 0; g < t.groupCount; ++g) {
      t.groupCost[g] = x0 - t.groupValue[g];
      t.groupPredecessor[g] = -1;
      t.groupFront[g] = t.groupSize[g] > 0 ? t.nextMember(g, N) : n;
    }
    t.segments.clear();

    int32_t endColumn = -1;
    double endCost = 0.0;
    for (;;) {
      // The selection as the method scans: the first unsettled column is
      // the candidate, and only a strictly cheaper later one displaces it.
      // Unsettled members of a group share a path cost, so only its front
      // member can displace a candidate; the groups are taken in the order
      // of their fronts.
      int32_t candidate = -1;
      double candidateCost = 0.0;
      int32_t candidateGroup = -1;
      for (int32_t k = 0; k < N; ++k) {
        if (realSettled[k]) continue;
        // Ties stay with the lower index, and a real column wins a tie against a padding column
        // because the groups are compared afterwards.
        if (candidate == -1 || candidateCost > realPath[k]) {
          candidate = k;
          candidateCost = realPath[k];
        }
      }
      {
        int32_t order[mostGroups];
        int32_t count = 0;
        for (int32_t g = 0; g < t.groupCount; ++g)
          if (t.groupFront[g] < n) {
            int32_t at = count++;
            while (at > 0 && t.groupFront[order[at - 1]] > t.groupFront[g]) {
              order[at] = order[at - 1];
              --at;
            }
            order[at] = g;
          }
        for (int32_t o = 0; o < count; ++o) {
          const int32_t g = order[o];
          if (candidate == -1 || candidateCost > t.groupCost[g]) {
            candidate = t.groupFront[g];
            candidateCost = t.groupCost[g];
            candidateGroup = g;
          }
        }
      }
      const int32_t j = candidate;
      const double m = candidateCost;
      if (candidateGroup < 0) {
        realSettled[j] = 1;
        settledReal[settledRealCount++] = j;
        if (counters) ++counters->realSelections;
      } else {
        const int32_t g = candidateGroup;
        if (counters) ++counters->paddingSelections;
        Segment* last = t.segments.empty() ? nullptr : &t.segments.back();
        // With group 0 holding columns 3, 4 and 6, settling 3 and 4 at the same cost and
        // predecessor gives the run 3 to 5; column 6 then opens a new one, as it does not adjoin.
        if (last && last->group == g && last->to == j && sameValue(last->cost, m) &&
            last->predecessor == t.groupPredecessor[g]) {
          last->to = j + 1;
        } else {
          t.segments.push_back({g, j, j + 1, m, t.groupPredecessor[g], g});
        }
        t.groupFront[g] = t.nextMember(g, j + 1);
      }
      // An unpaired column ends the search. It is already logged as settled, which is why the
      // updates below have to skip it: it has no mate to adjust.
      if (columnMate[j] == -1) {
        endColumn = j;
        endCost = m;
        break;
      }
      const int32_t i = columnMate[j];
      const double ui = u[i];
      if (counters) ++counters->relaxations;
      const double* ri = problem.rowMajor + static_cast<std::ptrdiff_t>(i) * N;
      for (int32_t k = 0; k < N; ++k) {
        if (realSettled[k]) continue;
        const double c = ((ri[k] + m) - ui) - v[k];
        if (realPath[k] > c) {
          realPath[k] = c;
          realPredecessor[k] = j;
        }
      }
      const double x = (paddingCost + m) - ui;
      for (int32_t g = 0; g < t.groupCount; ++g) {
        // A group with no unsettled member has nothing left to improve; its settled members are
        // described by their segments.
        if (t.groupFront[g] >= n) continue;
        const double c = x - t.groupValue[g];
        if (t.groupCost[g] > c) {
          t.groupCost[g] = c;
          t.groupPredecessor[g] = j;
        }
      }
    }

    // The path, read while the groups are as the search saw them.
    auto predecessorOf = [&](int32_t k) -> int32_t {
      // A padding column must be looked up in its segment, since the group's predecessor may have
      // been replaced after the column was settled.
      if (k < N) return realPredecessor[k];
      const int32_t g = groupOf[k];
      for (const Segment& seg : t.segments)
        if (seg.group == g && seg.from <= k && k < seg.to) return seg.predecessor;
      return -2;
    };
    int32_t* path = storage.path.data();
    int32_t pathLength = 0;
    for (int32_t k = endColumn;;) {
      path[pathLength++] = k;
      k = predecessorOf(k);
      if (k < 0) break;
    }

    // The potentials of the settled columns but the end column, of their
    // rows (mates before the flip) and of the start row.
    const double d = endCost;
    for (int32_t s = 0; s < settledRealCount; ++s) {
      const int32_t k = settledReal[s];
      if (k == endColumn) continue;
      // With path cost 2 and end cost 5, delta is -3: the column's potential falls by 3 and its
      // mate's rises by 3, which leaves their reduced cost unchanged but for rounding.
      const double delta = realPath[k] - d;
      v[k] = v[k] + delta;
      u[columnMate[k]] = u[columnMate[k]] - delta;
    }
    // Each segment's members move to the group of their new potential; the
    // groups are found first, and when there are too many the potentials
    // are written out per column and the general search takes over.
    bool overflow = false;
    int32_t targets = 0;
    for (Segment& seg : t.segments) {
      const double moved = t.groupValue[seg.group] + (seg.cost - d);
      seg.target = seg.group;
      if (sameValue(moved, t.groupValue[seg.group])) continue;
      int32_t target = -1;
      // Looks first for a group in use with this value, then for an empty slot, and only then
      // opens a new one. An empty slot's old value is ignored, as no column refers to it.
      for (int32_t g = 0; g < t.groupCount && target < 0; ++g)
        if (sameValue(t.groupValue[g], moved) && (t.groupSize[g] > 0 || t.groupFresh[g])) target = g;
      if (target < 0)
        for (int32_t g = 0; g < t.groupCount && target < 0; ++g)
          if (t.groupSize[g] == 0 && !t.groupFresh[g]) target = g;
      if (target < 0) {
        if (t.groupCount == mostGroups) {
          overflow = true;
          break;
        }
        target = t.groupCount++;
      }
      if (!t.groupFresh[target] && t.groupSize[target] == 0) {
        t.groupValue[target] = moved;
        t.groupFresh[target] = true;
        ++targets;
      }
      seg.target = target;
    }
    for (int32_t g = 0; g < t.groupCount; ++g) t.groupFresh[g] = false;
    // Must come before the loop below, which adds each delta to v. No column has changed group yet
    // and only empty slots received new values, so this writes the potentials from before the
    // update.
    if (overflow) materialise();
    for (const Segment& seg : t.segments) {
      const double delta = seg.cost - d;
      for (int32_t k = seg.from; k < seg.to; ++k) {
        if (groupOf[k] != seg.group || k == endColumn) continue;
        u[columnMate[k]] = u[columnMate[k]] - delta;
        if (overflow) {
          v[k] = v[k] + delta;
        } else if (seg.target != seg.group) {
          // A move to group 3 is stored as 35, which equals no segment's group; the loop after
          // this one takes the 32 off again.
          groupOf[k] = seg.target + mostGroups;  // tagged until every segment is done
          --t.groupSize[seg.group];
          ++t.groupSize[seg.target];
          if (counters) ++counters->groupMoves;
        }
      }
    }
    if (!overflow)
      for (const Segment& seg : t.segments)
        if (seg.target != seg.group)
          for (int32_t k = seg.from; k < seg.to; ++k)
            if (groupOf[k] >= mostGroups) groupOf[k] -= mostGroups;
    if (counters && t.groupCount > counters->mostGroups) counters->mostGroups = t.groupCount;
    u[startRow] = u[startRow] + d;

    // The flip: every row on the path moves one column further along it.
    for (int32_t s = 0; s + 1 < pathLength; ++s) {
      // Walks from the end column towards the start row, so each mate is read before it is
      // overwritten. With path 5, 2 and row 4 on column 2, row 4 goes to column 5 and the start
      // row takes column 2.
      const int32_t k = path[s];
      columnMate[k] = columnMate[path[s + 1]];
      rowMate[columnMate[k]] = k;
    }
    columnMate[path[pathLength - 1]] = startRow;
    rowMate[startRow] = path[pathLength - 1];
    // Returns only after the flip, so the caller receives this search's pair, matching potentials
    // and a v already written out per column.
    if (overflow) {
      if (counters) counters->handedOver = 1;
      return pairedCount + 1;
    }
    ++pairedCount;
  }
  materialise();
  return pairedCount;
}
