#include "tallSolver.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "paddingCost.h"
#include "paddingIndex.h"
#include "rowBounds.h"

// The method's searches on a tall matrix: M rows, N real columns and M - N
// padding columns that cost paddingCost in every row.  Every decision that
// reaches the outputs (each selection, each path cost of a settled column,
// each predecessor on the path, each potential) is the method's; what is
// saved is work on padding columns, which are alike.
//
// Groups.  Two padding columns of equal potential are alike in every step of
// a search: the start gives both fl(fl(paddingCost - u_s) - v), a
// relaxation through a column of path cost m and its row i gives both
// fl(fl(fl(paddingCost + m) - u_i) - v), so while unsettled they hold the
// same path cost and predecessor.  The padding columns are kept in groups by
// potential (equal values; -0.0 and +0.0 are one value: a zero's sign never
// changes the outcome of a comparison, nor any sum or difference that is
// not itself zero), with one path cost and one predecessor per group and
// search.  Since unsettled members of a group tie, selections take them in
// index order: the members settled in a search are those below the group's
// front, kept as ranges ("segments") with the path cost and predecessor they
// were settled with, which is all the potential update and the flip read.
// Unpaired padding columns are never settled but as the end column, which
// keeps its potential, so they all stay in group 0, whose potential is that
// the column minima gave every padding column.
//
// Selection.  The method scans the columns in index order: the first
// unsettled column is the candidate and only a strictly cheaper one
// displaces it.  Real columns come first; of each group only the front can
// displace a candidate (the others tie with it), so the groups are scanned
// in the order of their fronts.  That is the method's scan, NaN included.
//
// The walk over the padding level.  When the selection takes a padding
// column at level H and every cost of the matrix is finite (so no path cost
// or potential is NaN, and the selection is the least (path cost, index)),
// let T be the groups with unsettled members at path cost H.  The method
// then takes the members of T in index order as long as their relaxations
// change nothing; a relaxation through member k with row i changes nothing
// when
//   - for every group h with unsettled members, fl(fl(A - u_i) - v_h) is not
//     below its path cost, A = fl(paddingCost + H): non-increasing in u_i,
//     so a node of the index passes with its largest row potential;
//   - and it brings no real column to Hcap or below, where Hcap is the path
//     cost of group 0 while it has an unpaired member: such a member is
//     unsettled until the search ends, so no real column above Hcap can be
//     selected in this search; a path cost left above Hcap then differs from
//     the method's only while both are above Hcap (later relaxations write
//     both or neither, or leave both above), and an unsettled column's path
//     cost and predecessor are read by nothing else.  With a bound b of the
//     row's reduced cost to an unsettled real column (rowBounds.h: one per
//     near column, one for the rest; settled columns are not relaxed), its
//     t = fl(fl(fl(c + H) - u_i) - v) is above Hcap when
//     b > fl(Hcap - H) + 2^-49 (|H| + |Hcap| + 2 max|v|) rounded up: three
//     roundings in t and two in the bound, each at most 2^-53 of magnitudes
//     that the margins hold, and the real potentials have only gone down
//     since the bound was taken (when one goes up, every bound is taken
//     again), which only raised the reduced costs.  A bound that fails is
//     taken again from the row before the member counts as a stop: bounds
//     taken long ago are low.
// So the walk jumps, through the index over the padding columns
// (paddingIndex.h), to the first member of T that is unpaired or may change
// something, settling those before it in bulk at H with their groups'
// predecessors; that member is then taken as the method takes it.

namespace {

using tall::ColumnView;
using tall::IndexNode;
using tall::PaddingIndex;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr int32_t mostGroups = tallGroupCapacity;

bool sameValue(double a, double b) { return a == b || (a != a && b != b); }

struct Groups {
  int32_t count = 0;
  double value[mostGroups];
  int32_t size[mostGroups];
  bool fresh[mostGroups];
  // per search
  double cost[mostGroups];
  int32_t predecessor[mostGroups];
  int32_t front[mostGroups];
};

}  // namespace

struct TallStorage::Index : PaddingIndex {};

TallStorage obtainTallStorage(int32_t rows, int32_t columns) {
  TallStorage s;
  const std::size_t N = static_cast<std::size_t>(columns);
  const std::size_t M = static_cast<std::size_t>(rows);
  s.realPath.resize(N);
  s.realPredecessor.resize(N);
  s.realSettled.resize(N);
  s.unsettled.resize(N);
  s.listPosition.resize(N);
  s.settledReal.resize(N);
  s.path.resize(M);
  s.groupOf.resize(M - N);
  s.bounds.resize(M);
  s.segments.resize(M - N + 1);
  s.index = std::make_unique<TallStorage::Index[]>(tallGroupCapacity);
  for (int32_t g = 0; g < tallGroupCapacity; ++g) s.index[g].reserve(g, columns, rows);
  return s;
}

double tallStorageBytes(double rows, double columns) {
  const double padding = rows - columns;
  const double blocks = padding / tall::blockColumns + 1.0;
  // The index's leaves are the blocks rounded up to a power of two: at most
  // twice as many, and as many inner nodes again.
  const double index = tallGroupCapacity * 4.0 * blocks * sizeof(IndexNode);
  return columns * (sizeof(double) + 4.0 * sizeof(int32_t)) + rows * (sizeof(int32_t) + sizeof(tall::RowBounds)) +
         padding * sizeof(int32_t) + (padding + 1.0) * sizeof(TallSegment) + index;
}

TallStorage::TallStorage() = default;
TallStorage::TallStorage(TallStorage&&) noexcept = default;
TallStorage& TallStorage::operator=(TallStorage&&) noexcept = default;
TallStorage::~TallStorage() = default;

int32_t solveTall(const TallProblem& problem, int32_t pairedCount, TallStorage& storage, TallCounters* counters,
                  const StopRequest& stop) {
  const int32_t n = problem.rows;
  const int32_t N = problem.columns;
  const double* block = problem.rowMajor;
  double* u = problem.rowPotential;
  double* v = problem.columnPotential;
  int32_t* rowMate = problem.rowMate;
  int32_t* columnMate = problem.columnMate;
  int32_t* groupOf = storage.groupOf.data() - N;
  double* realPath = storage.realPath.data();
  int32_t* realPredecessor = storage.realPredecessor.data();
  int32_t* realSettled = storage.realSettled.data();
  int32_t* unsettled = storage.unsettled.data();
  int32_t* listPosition = storage.listPosition.data();
  int32_t* settledReal = storage.settledReal.data();
  int32_t* path = storage.path.data();
  tall::RowBounds* bounds = storage.bounds.data();
  TallSegment* segments = storage.segments.data();
  TallStorage::Index* index = storage.index.get();
  auto rowOf = [&](int32_t i) { return block + static_cast<std::ptrdiff_t>(i) * N; };

  Groups groups;
  groups.count = 1;
  groups.value[0] = v[N];
  groups.size[0] = n - N;
  for (int32_t g = 0; g < mostGroups; ++g) {
    groups.fresh[g] = false;
    if (g > 0) groups.size[g] = 0;
  }
  for (int32_t k = N; k < n; ++k) groupOf[k] = 0;

  // Jumps need every cost finite: then no path cost or potential is NaN.
  bool finite = true;
  for (std::ptrdiff_t c = 0; c < static_cast<std::ptrdiff_t>(n) * N; ++c) finite = finite && std::isfinite(block[c]);
  double vLargest = 0.0;
  for (int32_t k = 0; k < N; ++k) vLargest = std::fmax(vLargest, std::fabs(v[k]));
  int32_t unpairedPadding = 0;
  for (int32_t k = N; k < n; ++k) {
    if (columnMate[k] == -1) {
      ++unpairedPadding;
    } else {
      bounds[columnMate[k]] = tall::rowBounds(rowOf(columnMate[k]), N, u[columnMate[k]], v);
    }
  }
  const bool perColumn = N <= tall::nearCount;
  const ColumnView view{groupOf, columnMate, u, bounds, perColumn};
  for (int32_t g = 0; g < mostGroups; ++g) index[g].build(view);

  auto firstMember = [&](int32_t g, int32_t from) {
    return index[g].firstFrom(
        from, [&](const IndexNode& node) { return node.groups != 0; }, [&](int32_t k) { return groupOf[k] == g; });
  };
  // Column k changed its group, mate or row potential.
  auto refreshColumn = [&](int32_t k, int32_t g) { index[g].refreshBlock(view, index[g].blockOf(k)); };
  auto materialise = [&]() {
    for (int32_t k = N; k < n; ++k) v[k] = groups.value[groupOf[k]];
  };

  int32_t startRow = 0;
  int64_t workSinceOffer = 0;
  int64_t lastWork = 0;
  while (pairedCount < n) {
    offerToStop(stop, workSinceOffer, lastWork);
    while (rowMate[startRow] != -1) ++startRow;
    if (counters) ++counters->searches;
    const double us = u[startRow];
    const double* row = rowOf(startRow);
    // The real columns not settled yet, in any order, and the cheapest of
    // them (least path cost, then lowest index).
    int32_t unsettledCount = N;
    int32_t best = -1;
    double bestCost = infinity;
    bool sawNaN = false;
    for (int32_t k = 0; k < N; ++k) {
      const double c = (row[k] - us) - v[k];
      realPath[k] = c;
      realPredecessor[k] = -1;
      realSettled[k] = 0;
      unsettled[k] = k;
      listPosition[k] = k;
      sawNaN = sawNaN || c != c;
      if (best == -1 || c < bestCost) {
        best = k;
        bestCost = c;
      }
    }
    // A bit per real column modulo 64 while one of them is unsettled.
    uint64_t unsettledBits = 0;
    int32_t bitCount[64] = {};
    for (int32_t k = 0; k < N; ++k) {
      ++bitCount[k & 63];
      unsettledBits |= uint64_t{1} << (k & 63);
    }
    int32_t settledRealCount = 0;
    const double x0 = paddingCost - us;
    for (int32_t g = 0; g < groups.count; ++g) {
      groups.cost[g] = x0 - groups.value[g];
      groups.predecessor[g] = -1;
      groups.front[g] = groups.size[g] > 0 ? firstMember(g, N) : n;
      sawNaN = sawNaN || groups.cost[g] != groups.cost[g];
    }
    // A relaxation never writes NaN (a NaN t replaces nothing), so without
    // NaN at the start no path cost of this search is NaN, and the method's
    // scan picks the least path cost, lowest index among equals.
    bool jumps = finite && !sawNaN;
    for (int32_t g = 0; g < groups.count; ++g) jumps = jumps && std::isfinite(groups.value[g]);
    int32_t segmentCount = 0;
    auto settleRange = [&](int32_t g, int32_t from, int32_t to, double cost) {
      TallSegment* last = segmentCount > 0 ? &segments[segmentCount - 1] : nullptr;
      if (last && last->group == g && last->to == from && sameValue(last->cost, cost) &&
          last->predecessor == groups.predecessor[g]) {
        last->to = to;
      } else {
        segments[segmentCount++] = {g, from, to, cost, groups.predecessor[g], g};
      }
    };

    int32_t endColumn = -1;
    double endCost = 0.0;
    bool justJumped = false;
    for (;;) {
      int32_t candidate = -1;
      double candidateCost = 0.0;
      int32_t candidateGroup = -1;
      if (!sawNaN) {
        if (unsettledCount > 0) {
          candidate = best;
          candidateCost = bestCost;
        }
        // Real columns come before every padding column among equals.
        for (int32_t g = 0; g < groups.count; ++g) {
          const int32_t f = groups.front[g];
          if (f >= n) continue;
          if (candidate == -1 || candidateCost > groups.cost[g] ||
              (candidateCost == groups.cost[g] && f < candidate)) {
            candidate = f;
            candidateCost = groups.cost[g];
            candidateGroup = g;
          }
        }
      } else {
        // The method's scan as it stands: the first unsettled column is the
        // candidate, and only a strictly cheaper later one displaces it.
        for (int32_t k = 0; k < N; ++k) {
          if (realSettled[k]) continue;
          if (candidate == -1 || candidateCost > realPath[k]) {
            candidate = k;
            candidateCost = realPath[k];
          }
        }
        int32_t order[mostGroups];
        int32_t count = 0;
        for (int32_t g = 0; g < groups.count; ++g)
          if (groups.front[g] < n) {
            int32_t at = count++;
            while (at > 0 && groups.front[order[at - 1]] > groups.front[g]) {
              order[at] = order[at - 1];
              --at;
            }
            order[at] = g;
          }
        for (int32_t o = 0; o < count; ++o) {
          const int32_t g = order[o];
          if (candidate == -1 || candidateCost > groups.cost[g]) {
            candidate = groups.front[g];
            candidateCost = groups.cost[g];
            candidateGroup = g;
          }
        }
      }
      const int32_t j = candidate;
      const double m = candidateCost;

      if (candidateGroup >= 0 && jumps && !justJumped && std::isfinite(m) && unpairedPadding > 0) {
        // The walk over the level: up to the first member of T that is
        // unpaired or may change something.
        const double level = m;
        const double a = paddingCost + level;
        uint32_t levelGroups = 0;
        for (int32_t g = 0; g < groups.count; ++g)
          if (groups.front[g] < n && groups.cost[g] == level) levelGroups |= uint32_t{1} << g;
        const double cap = groups.cost[0];
        const double threshold = std::nextafter(
            (cap - level) + tall::boundMargin * ((std::fabs(level) + std::fabs(cap)) + 2.0 * vLargest), infinity);
        auto groupsChange = [&](double ui) {
          const double x = a - ui;
          for (int32_t g = 0; g < groups.count; ++g)
            if (groups.front[g] < n && groups.cost[g] > x - groups.value[g]) return true;
          return false;
        };
        auto realChange = [&](const tall::RowBounds& b) {
          if (!(b.rest > threshold)) return true;
          for (int32_t e = 0; e < b.nearCount; ++e)
            if (realSettled[b.nearColumn[e]] == 0 && !(b.nearBound[e] > threshold)) return true;
          return false;
        };
        auto stops = [&](int32_t k) {
          const int32_t i = columnMate[k];
          if (i < 0) return true;
          if (realChange(bounds[i])) {
            // The bound may be old: real potentials only went down since it
            // was taken, which raised the row's reduced costs.  Taken again.
            bounds[i] = tall::rowBounds(rowOf(i), N, u[i], v);
            refreshColumn(k, groupOf[k]);
            if (counters) ++counters->boundRefreshes;
            if (realChange(bounds[i])) return true;
          }
          return groupsChange(u[i]);
        };
        int32_t q = n;
        for (int32_t g = 0; g < groups.count; ++g) {
          if (((levelGroups >> g) & 1) == 0) continue;
          const int32_t qg = index[g].firstFrom(
              j,
              [&](const IndexNode& node) {
                if (node.groups == 0) return false;
                if (!(node.leastRest > threshold)) return true;
                if (perColumn) {
                  for (int32_t k = 0; k < N; ++k)
                    if (realSettled[k] == 0 && !(node.leastNear[k] > threshold)) return true;
                } else if ((node.nearColumns & unsettledBits) != 0 && !(node.leastNear[0] > threshold)) {
                  return true;
                }
                return groupsChange(node.largestPotential);
              },
              [&](int32_t k) { return groupOf[k] == g && stops(k); });
          q = qg < q ? qg : q;
        }
        if (q > j) {
          if (counters) {
            ++counters->jumps;
            counters->walkedInBulk += q - j;
          }
          for (int32_t g = 0; g < groups.count; ++g) {
            if (((levelGroups >> g) & 1) == 0 || groups.front[g] >= q) continue;
            settleRange(g, groups.front[g], q, level);
            groups.front[g] = firstMember(g, q);
          }
          justJumped = true;
          continue;
        }
      }
      justJumped = false;

      if (candidateGroup < 0) {
        realSettled[j] = 1;
        settledReal[settledRealCount++] = j;
        if (--bitCount[j & 63] == 0) unsettledBits &= ~(uint64_t{1} << (j & 63));
        const int32_t at = listPosition[j];
        const int32_t last = unsettled[--unsettledCount];
        unsettled[at] = last;
        listPosition[last] = at;
        if (counters) ++counters->realSelections;
      } else {
        if (counters) ++counters->paddingSelections;
        settleRange(candidateGroup, j, j + 1, m);
        groups.front[candidateGroup] = firstMember(candidateGroup, j + 1);
      }
      if (columnMate[j] == -1) {
        endColumn = j;
        endCost = m;
        break;
      }
      const int32_t i = columnMate[j];
      const double ui = u[i];
      if (counters) ++counters->relaxations;
      const double* ri = rowOf(i);
      // Relax and find the cheapest unsettled real column in one pass.
      best = -1;
      bestCost = infinity;
      for (int32_t e = 0; e < unsettledCount; ++e) {
        const int32_t k = unsettled[e];
        const double c = ((ri[k] + m) - ui) - v[k];
        double p = realPath[k];
        if (p > c) {
          p = c;
          realPath[k] = c;
          realPredecessor[k] = j;
        }
        if (best == -1 || p < bestCost || (p == bestCost && k < best)) {
          best = k;
          bestCost = p;
        }
      }
      const double x = (paddingCost + m) - ui;
      for (int32_t g = 0; g < groups.count; ++g) {
        if (groups.front[g] >= n) continue;
        const double c = x - groups.value[g];
        if (groups.cost[g] > c) {
          groups.cost[g] = c;
          groups.predecessor[g] = j;
        }
      }
    }

    // The path, read while the groups are as the search saw them.
    auto predecessorOf = [&](int32_t k) -> int32_t {
      if (k < N) return realPredecessor[k];
      const int32_t g = groupOf[k];
      for (int32_t s = segmentCount - 1; s >= 0; --s)
        if (segments[s].group == g && segments[s].from <= k && k < segments[s].to) return segments[s].predecessor;
      return -1;  // not reached: every settled padding column lies in a segment
    };
    int32_t pathLength = 0;
    for (int32_t k = endColumn;;) {
      path[pathLength++] = k;
      k = predecessorOf(k);
      if (k < 0) break;
    }

    // The potentials of the settled columns but the end column, of their
    // rows (mates before the flip) and of the start row.
    const double d = endCost;
    bool rose = false;
    for (int32_t s = 0; s < settledRealCount; ++s) {
      const int32_t k = settledReal[s];
      if (k == endColumn) continue;
      const double delta = realPath[k] - d;
      v[k] = v[k] + delta;
      u[columnMate[k]] = u[columnMate[k]] - delta;
      rose = rose || delta > 0.0;
      vLargest = std::fmax(vLargest, std::fabs(v[k]));
    }
    // Each segment's members move to the group of their new potential.  The
    // groups are found first; when there would be too many, every potential
    // is written out per column and the general search takes over.
    bool overflow = false;
    for (int32_t s = 0; s < segmentCount; ++s) {
      TallSegment& seg = segments[s];
      const double moved = groups.value[seg.group] + (seg.cost - d);
      seg.target = seg.group;
      if (sameValue(moved, groups.value[seg.group])) continue;
      int32_t target = -1;
      for (int32_t g = 0; g < groups.count && target < 0; ++g)
        if (sameValue(groups.value[g], moved) && (groups.size[g] > 0 || groups.fresh[g])) target = g;
      for (int32_t g = 0; g < groups.count && target < 0; ++g)
        if (groups.size[g] == 0 && !groups.fresh[g]) target = g;
      if (target < 0) {
        if (groups.count == problem.groupLimit) {
          overflow = true;
          break;
        }
        target = groups.count++;
      }
      if (!groups.fresh[target] && groups.size[target] == 0) {
        groups.value[target] = moved;
        groups.fresh[target] = true;
      }
      seg.target = target;
    }
    for (int32_t g = 0; g < groups.count; ++g) groups.fresh[g] = false;
    if (overflow) materialise();
    for (int32_t s = 0; s < segmentCount; ++s) {
      const TallSegment& seg = segments[s];
      const double delta = seg.cost - d;
      // A zero delta leaves every potential of the segment as it was.
      if (delta == 0.0 && !overflow) continue;
      for (int32_t k = seg.from; k < seg.to; ++k) {
        if (groupOf[k] != seg.group || k == endColumn) continue;
        const int32_t i = columnMate[k];
        u[i] = u[i] - delta;
        if (overflow) {
          v[k] = v[k] + delta;
          continue;
        }
        bounds[i] = tall::rowBounds(rowOf(i), N, u[i], v);
        if (seg.target != seg.group) {
          groupOf[k] = seg.target + mostGroups;  // marked until every segment is done
          --groups.size[seg.group];
          ++groups.size[seg.target];
          if (counters) ++counters->groupMoves;
        }
      }
    }
    if (!overflow)
      for (int32_t s = 0; s < segmentCount; ++s) {
        const TallSegment& seg = segments[s];
        auto refreshRange = [&](int32_t g) {
          PaddingIndex& at = index[g];
          at.refreshBlocks(view, at.blockOf(seg.from), at.blockOf(seg.to - 1));
        };
        if (seg.target == seg.group) {
          if (seg.cost - d != 0.0) refreshRange(seg.group);
          continue;
        }
        for (int32_t k = seg.from; k < seg.to; ++k)
          if (groupOf[k] >= mostGroups) groupOf[k] -= mostGroups;
        refreshRange(seg.group);
        refreshRange(seg.target);
      }
    if (counters && groups.count > counters->mostGroups) counters->mostGroups = groups.count;
    u[startRow] = u[startRow] + d;

    // The flip: every row on the path moves one column further along it.
    for (int32_t s = 0; s + 1 < pathLength; ++s) {
      const int32_t k = path[s];
      columnMate[k] = columnMate[path[s + 1]];
      rowMate[columnMate[k]] = k;
    }
    columnMate[path[pathLength - 1]] = startRow;
    rowMate[startRow] = path[pathLength - 1];
    ++pairedCount;
    lastWork = int64_t{N} * (1 + settledRealCount) + segmentCount + pathLength;
    if (overflow) {
      if (counters) counters->handedOver = 1;
      storage.handedOver = true;
      return pairedCount;
    }
    if (endColumn >= N) --unpairedPadding;

    if (rose) {
      // A real potential went up: every bound is taken again.
      for (int32_t k = N; k < n; ++k)
        if (columnMate[k] != -1) bounds[columnMate[k]] = tall::rowBounds(rowOf(columnMate[k]), N, u[columnMate[k]], v);
      for (int32_t g = 0; g < mostGroups; ++g) index[g].build(view);
      if (counters) ++counters->boundRebuilds;
    } else {
      for (int32_t s = 0; s < pathLength; ++s) {
        const int32_t k = path[s];
        if (k < N) continue;
        const int32_t i = columnMate[k];
        bounds[i] = tall::rowBounds(rowOf(i), N, u[i], v);
        refreshColumn(k, groupOf[k]);
      }
    }
    if (problem.returnAtOneGroup) {
      // Every padding column of one potential again: the state as the
      // method holds it, for the caller's searches to go on from.
      int32_t nonEmpty = 0;
      for (int32_t g = 0; g < groups.count; ++g) nonEmpty += groups.size[g] > 0 ? 1 : 0;
      if (nonEmpty == 1) {
        materialise();
        if (counters) ++counters->returnedAtOneGroup;
        return pairedCount;
      }
    }
  }
  materialise();
  return pairedCount;
}
