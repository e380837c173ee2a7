#pragma once

// An index over the padding columns of a tall matrix in index order, for the
// walk over the padding level that ends each search (tallSolver.cpp).
//
// One index per group of potential.  The padding columns are taken in
// blocks of eight; a binary tree over the blocks keeps, per node, what is
// needed to jump over the group's members that provably change nothing:
//   - groups: 1 when the group has a member below the node, else 0;
//   - largestPotential: the largest row potential of the rows paired with a
//     padding column below the node, +infinity when one of them is unpaired
//     (or its row's potential is NaN);
//   - nearColumns: a bit per real column (its index modulo 64) that is among
//     the few nearest of one of those rows (rowBounds.h);
//   - leastRest: the least lower bound on those rows' reduced costs to their
//     other real columns, -infinity when a column is unpaired.
// Tests over a node are monotone in these (see tallSolver.cpp), so a node
// that passes holds no column that fails; one that fails may hold none
// (the numbers may come from different columns), and the search then goes
// on past it.

#include <cstdint>
#include <limits>
#include <vector>

#include "rowBounds.h"

namespace tall {

constexpr int32_t blockShift = 4;
constexpr int32_t blockColumns = 1 << blockShift;

struct IndexNode {
  uint32_t groups;
  uint64_t nearColumns;
  double largestPotential;
  double leastRest;
  // With at most nearCount real columns, per column the least bound of the
  // rows; with more, in [0] the least bound of the rows' near columns.
  double leastNear[nearCount];
};

// What one padding column contributes, read from the solver's arrays.
struct ColumnView {
  const int32_t* groupOf;      // by padding column (index in the square)
  const int32_t* columnMate;   // by column of the square
  const double* rowPotential;  // by row
  const RowBounds* bounds;     // by row
  bool perColumn;              // at most nearCount real columns
};

// Column k in the index of group g: nothing unless it is a member.
inline IndexNode leafOf(const ColumnView& view, int32_t g, int32_t k) {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  if (view.groupOf[k] != g) return {0, 0, -infinity, infinity, {infinity, infinity, infinity, infinity}};
  const int32_t i = view.columnMate[k];
  const uint32_t bit = 1;
  if (i < 0) return {bit, ~uint64_t{0}, infinity, -infinity, {-infinity, -infinity, -infinity, -infinity}};
  const double u = view.rowPotential[i];
  const RowBounds& b = view.bounds[i];
  IndexNode node{bit, 0, u == u ? u : infinity, b.rest, {infinity, infinity, infinity, infinity}};
  for (int32_t e = 0; e < b.nearCount; ++e) {
    node.nearColumns |= uint64_t{1} << (b.nearColumn[e] & 63);
    double& least = node.leastNear[view.perColumn ? b.nearColumn[e] : 0];
    least = b.nearBound[e] < least ? b.nearBound[e] : least;
  }
  // A row without bounds (a cost or its potential not finite) has rest
  // -infinity and no near columns: every test fails on it.
  if (!(b.rest > -infinity))
    for (double& least : node.leastNear) least = -infinity;
  return node;
}

inline IndexNode joined(const IndexNode& a, const IndexNode& b) {
  IndexNode node{a.groups | b.groups, a.nearColumns | b.nearColumns,
                 a.largestPotential > b.largestPotential ? a.largestPotential : b.largestPotential,
                 a.leastRest < b.leastRest ? a.leastRest : b.leastRest, {}};
  for (int32_t e = 0; e < nearCount; ++e)
    node.leastNear[e] = a.leastNear[e] < b.leastNear[e] ? a.leastNear[e] : b.leastNear[e];
  return node;
}

struct PaddingIndex {
  int32_t group = 0;   // the group whose members it holds
  int32_t first = 0;   // the first padding column
  int32_t end = 0;     // one past the last
  int32_t blocks = 0;
  int32_t leaves = 1;  // blocks rounded up to a power of two
  std::vector<IndexNode> nodes;  // heap order: node 1 the root, leaf b at leaves + b

  void reserve(int32_t ofGroup, int32_t firstPadding, int32_t n) {
    group = ofGroup;
    first = firstPadding;
    end = n;
    blocks = (n - firstPadding + blockColumns - 1) >> blockShift;
    leaves = 1;
    while (leaves < blocks) leaves *= 2;
    constexpr double infinity = std::numeric_limits<double>::infinity();
    nodes.assign(2 * static_cast<std::size_t>(leaves),
                 IndexNode{0, 0, -infinity, infinity, {infinity, infinity, infinity, infinity}});
  }

  int32_t blockOf(int32_t k) const { return (k - first) >> blockShift; }
  int32_t blockStart(int32_t b) const { return first + (b << blockShift); }
  int32_t blockEnd(int32_t b) const {
    const int32_t e = blockStart(b) + blockColumns;
    return e < end ? e : end;
  }

  void refreshBlock(const ColumnView& view, int32_t b) {
    IndexNode node = leafOf(view, group, blockStart(b));
    for (int32_t k = blockStart(b) + 1; k < blockEnd(b); ++k) node = joined(node, leafOf(view, group, k));
    int32_t at = leaves + b;
    nodes[static_cast<std::size_t>(at)] = node;
    for (at >>= 1; at >= 1; at >>= 1)
      nodes[static_cast<std::size_t>(at)] =
          joined(nodes[2 * static_cast<std::size_t>(at)], nodes[2 * static_cast<std::size_t>(at) + 1]);
  }

  // Blocks from..to (both included) after their columns changed: the
  // leaves, then each level of the tree above them once.
  void refreshBlocks(const ColumnView& view, int32_t from, int32_t to) {
    for (int32_t b = from; b <= to; ++b) {
      IndexNode node = leafOf(view, group, blockStart(b));
      for (int32_t k = blockStart(b) + 1; k < blockEnd(b); ++k) node = joined(node, leafOf(view, group, k));
      nodes[static_cast<std::size_t>(leaves + b)] = node;
    }
    for (int32_t lo = (leaves + from) >> 1, hi = (leaves + to) >> 1; lo >= 1; lo >>= 1, hi >>= 1)
      for (int32_t at = lo; at <= hi; ++at)
        nodes[static_cast<std::size_t>(at)] =
            joined(nodes[2 * static_cast<std::size_t>(at)], nodes[2 * static_cast<std::size_t>(at) + 1]);
  }

  void build(const ColumnView& view) {
    for (int32_t b = 0; b < blocks; ++b) {
      IndexNode node = leafOf(view, group, blockStart(b));
      for (int32_t k = blockStart(b) + 1; k < blockEnd(b); ++k) node = joined(node, leafOf(view, group, k));
      nodes[static_cast<std::size_t>(leaves + b)] = node;
    }
    for (int32_t at = leaves - 1; at >= 1; --at)
      nodes[static_cast<std::size_t>(at)] =
          joined(nodes[2 * static_cast<std::size_t>(at)], nodes[2 * static_cast<std::size_t>(at) + 1]);
  }

  // The first padding column k >= from for which column(k) holds, looked for
  // only in blocks whose node passes mayHold (which must hold for a node
  // whenever column(k) holds for a column below it); end when there is none.
  template <class MayHold, class Column>
  int32_t firstFrom(int32_t from, MayHold&& mayHold, Column&& column) const {
    if (from >= end) return end;
    int32_t b = blockOf(from);
    for (int32_t k = from; k < blockEnd(b); ++k)
      if (column(k)) return k;
    for (++b; b < blocks;) {
      b = nextBlock(b, mayHold);
      if (b >= blocks) break;
      for (int32_t k = blockStart(b); k < blockEnd(b); ++k)
        if (column(k)) return k;
      ++b;
    }
    return end;
  }

 private:
  // The first block >= b whose leaf passes mayHold, going through the tree:
  // up while the subtrees to the right of the path fail, then down to the
  // leftmost leaf that passes (back up past a subtree whose children both
  // fail).
  template <class MayHold>
  int32_t nextBlock(int32_t b, MayHold&& mayHold) const {
    int32_t at = leaves + b;
    for (;;) {
      if (mayHold(nodes[static_cast<std::size_t>(at)])) {
        // Down to a leaf, or out of a false lead.
        while (at < leaves) {
          if (mayHold(nodes[2 * static_cast<std::size_t>(at)])) {
            at = 2 * at;
          } else if (mayHold(nodes[2 * static_cast<std::size_t>(at) + 1])) {
            at = 2 * at + 1;
          } else {
            break;
          }
        }
        if (at >= leaves) return at - leaves;
      }
      // On to the next subtree to the right.
      while (at & 1) {
        at >>= 1;
        if (at <= 1) return blocks;
      }
      ++at;
    }
  }
};

}  // namespace tall
