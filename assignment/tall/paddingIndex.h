#pragma once

// An index over the padding columns of a tall matrix in index order, for the
// walk over the padding level that ends each search (tallSolver.cpp).
//
// The padding columns are taken in blocks of eight; a binary tree over the
// blocks keeps, per node, what is needed to jump over members that provably
// change nothing:
//   - groups: a bit per potential group that has a member below the node;
//   - largestPotential: the largest row potential of the rows paired with a
//     padding column below the node, +infinity when one of them is unpaired
//     (or its row's potential is NaN);
//   - leastBound: the least lower bound (rowBounds.h) on the reduced costs
//     of those rows to the real columns, -infinity when a column is unpaired.
// Tests over a node are monotone in these (see tallSolver.cpp), so a node
// that passes holds no column that fails; one that fails may hold none
// (the bits and the two numbers may come from different columns), and the
// search then goes on past it.

#include <cstdint>
#include <limits>
#include <vector>

namespace tall {

constexpr int32_t blockShift = 3;
constexpr int32_t blockColumns = 1 << blockShift;

struct IndexNode {
  uint32_t groups;
  double largestPotential;
  double leastBound;
};

// What one padding column contributes, read from the solver's arrays.
struct ColumnView {
  const int32_t* groupOf;      // by padding column (index in the square)
  const int32_t* columnMate;   // by column of the square
  const double* rowPotential;  // by row
  const double* rowBound;      // by row
};

inline IndexNode leafOf(const ColumnView& view, int32_t k) {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  const int32_t i = view.columnMate[k];
  const uint32_t bit = uint32_t{1} << view.groupOf[k];
  if (i < 0) return {bit, infinity, -infinity};
  const double u = view.rowPotential[i];
  return {bit, u == u ? u : infinity, view.rowBound[i]};
}

inline IndexNode joined(const IndexNode& a, const IndexNode& b) {
  return {a.groups | b.groups, a.largestPotential > b.largestPotential ? a.largestPotential : b.largestPotential,
          a.leastBound < b.leastBound ? a.leastBound : b.leastBound};
}

struct PaddingIndex {
  int32_t first = 0;   // the first padding column
  int32_t end = 0;     // one past the last
  int32_t blocks = 0;
  int32_t leaves = 1;  // blocks rounded up to a power of two
  std::vector<IndexNode> nodes;  // heap order: node 1 the root, leaf b at leaves + b

  void reserve(int32_t firstPadding, int32_t n) {
    first = firstPadding;
    end = n;
    blocks = (n - firstPadding + blockColumns - 1) >> blockShift;
    leaves = 1;
    while (leaves < blocks) leaves *= 2;
    nodes.assign(2 * static_cast<std::size_t>(leaves), IndexNode{0, -std::numeric_limits<double>::infinity(),
                                                                  std::numeric_limits<double>::infinity()});
  }

  int32_t blockOf(int32_t k) const { return (k - first) >> blockShift; }
  int32_t blockStart(int32_t b) const { return first + (b << blockShift); }
  int32_t blockEnd(int32_t b) const {
    const int32_t e = blockStart(b) + blockColumns;
    return e < end ? e : end;
  }

  void refreshBlock(const ColumnView& view, int32_t b) {
    IndexNode node = leafOf(view, blockStart(b));
    for (int32_t k = blockStart(b) + 1; k < blockEnd(b); ++k) node = joined(node, leafOf(view, k));
    int32_t at = leaves + b;
    nodes[static_cast<std::size_t>(at)] = node;
    for (at >>= 1; at >= 1; at >>= 1)
      nodes[static_cast<std::size_t>(at)] =
          joined(nodes[2 * static_cast<std::size_t>(at)], nodes[2 * static_cast<std::size_t>(at) + 1]);
  }

  void build(const ColumnView& view) {
    for (int32_t b = 0; b < blocks; ++b) {
      IndexNode node = leafOf(view, blockStart(b));
      for (int32_t k = blockStart(b) + 1; k < blockEnd(b); ++k) node = joined(node, leafOf(view, k));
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
