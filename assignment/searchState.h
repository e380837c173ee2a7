#pragma once

// What the searches of search.cpp work on: the layout of their own storage,
// and the state of one call's searches.  Internal to search.cpp.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "search.h"
#include "searchColumnTiles.h"
#include "searchPasses.h"

namespace searching {

using namespace searchpasses;

// Fewer free places than this in a row's record are not worth keeping.
constexpr int64_t smallestRecord = 16;

// The working storage beyond the method's arrays, at most an eighth of the
// realRows-by-realColumns block of doubles, in this order:
//  - per eight columns, how many of them are settled in the current search
//    (one byte each), so that relaxations step over eight settled columns at
//    once; for at most 64 columns these few bytes are kept on the stack;
//  - for tall matrices, the class of padding columns (searchPaddingColumns.h):
//    one bit per padding column and a list of those no longer in the class,
//    from at most half of what is left;
//  - for the tie shortcut, on whole-number matrices only: one bit per column
//    (the unsettled columns at the level the search ends on), then per real
//    row the count and epoch of its record of zero reduced costs, then the
//    records, as many columns per row as the rest of the eighth allows (none
//    when fewer than smallestRecord fit);
//  - otherwise, when it fits, a double and a 32-bit index per column: the
//    settled columns of a search and their path costs
//    (searchSettledCosts.h);
//  - the tiles of columns (searchColumnTiles.h): per real row the least cost
//    of each tile of 64 columns, and a few numbers per tile, when they take
//    at most half of what the items before the tie shortcut leave.
constexpr int32_t columnsOnStack = 64;

// Fewer padding columns than this are not worth a class of their own.
constexpr int64_t smallestClass = 32;

// Tall matrices: the padding columns in groups by potential
// (searchPaddingGroups.h), when they fit in seven eighths of the budget:
//  - one bit set over the padding columns per group (at most
//    maxPaddingGroups groups, at least two);
//  - per block of 64 padding columns a summary of the rows paired with them
//    (56 bytes);
//  - the segments of settled members of a search (24 bytes each, at least
//    smallestSegments);
//  - per row, its least reduced cost and the epoch it was taken in (12
//    bytes), when they fit as well (otherwise the summaries take them from
//    the costs), and then, when they fit too, the nearColumns real columns
//    of least reduced cost and the least of the others (28 bytes), and
//    then, when they fit too, a lower bound on its reduced costs but a few,
//    with the columns it leaves out, the epoch it holds in and how often it
//    did not serve (36 bytes, searchBelowLevel.h).
// Where that does not fit, the same with a CompactSummary (32 bytes) per
// block of 64, 128, 256 or 512 padding columns, from the whole budget;
// otherwise the single class of searchPaddingColumns.h.  The rest of the
// budget (at least an eighth of it) goes to the tie shortcut, which the
// searches use once the groups are given up.
constexpr int32_t maxPaddingGroups = 8;
constexpr int64_t smallestSegments = 16;
constexpr int64_t mostSegments = 1024;
constexpr int32_t nearColumns = 4;

struct GroupSegment {
  int32_t group;
  int32_t from;
  int32_t to;
  double cost;
};

struct BlockSummary {
  double uMax;       // the greatest u of the rows paired with the block's columns
  double uAbsMax;    // the greatest |u|
  double qLeast;     // the least q
  double qRest;      // the least q outside lowRows
  uint64_t lowRows;  // the columns whose row's q is small (near a tie)
  int64_t epoch;     // the epoch it was taken in, -1: to be taken again
  int64_t additions; // rows added since (below)
};

// The summary when the budget has no room for the other: no list of rows
// near a tie, and taken afresh whenever a row changes.
struct CompactSummary {
  double uMax;
  double uAbsMax;
  double qLeast;
  int64_t epoch;
};

struct ScratchLayout {
  int64_t eightWords;        // words of counts per eight columns (0: on the stack)
  int32_t groupCapacity;     // tall matrices: groups of padding columns (0: none)
  int32_t groupWords;        // words per group's bit set, and blocks
  int32_t segmentCapacity;
  bool compact;              // CompactSummary per block, not BlockSummary
  int32_t compactShift;      // a compact summary covers 64 << compactShift padding columns
  bool rowLeasts;            // per row least reduced costs kept
  bool nearLists;            // and the columns that give the least few
  bool rowBounds;            // and per row a bound on its other reduced costs
  int64_t groupStorageWords;
  int32_t classWords;        // tall matrices: one bit per padding column (0: no class)
  int32_t touchedCapacity;   // tall matrices: padding columns listed as no longer in the class
  int64_t touchedWords;
  int32_t levelWords;        // 0: no tie shortcut
  int32_t capacity;          // columns per row record, 0: no records
  int32_t settledCostWords;  // not whole numbers: the settled columns' path costs, n doubles and
                             // n indices (0: none)
  int64_t tileWords;         // the tiles of columns (0: none)
  int64_t tileOffset;        // in words from the start
  std::size_t bytes;
};

inline ScratchLayout scratchLayout(int32_t realRows, int32_t realColumns, int32_t n, bool wholeNumbers) {
  ScratchLayout layout{0, 0, 0, 0, false, 0, false, false, false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  int64_t budget = int64_t{realRows} * int64_t{realColumns};
  if (n > columnsOnStack) {
    layout.eightWords = ((int64_t{n} + 7) / 8 + 7) / 8;
    budget -= layout.eightWords * 8;
  }
  int64_t words = layout.eightWords;
  const int64_t paddingColumns = int64_t{n} - realColumns;
  if (paddingColumns >= smallestClass) {
    const int64_t groupWords = (paddingColumns + 63) / 64;
    const int64_t share = budget / 8 * 7;
    const int64_t blockBytes = groupWords * int64_t{sizeof(BlockSummary)};
    const int64_t fewestSegmentBytes = smallestSegments * int64_t{sizeof(GroupSegment)};
    int64_t groups = maxPaddingGroups;
    while (groups >= 2 && groups * groupWords * 8 + blockBytes + fewestSegmentBytes > share) --groups;
    int64_t blocksTake = blockBytes;
    int64_t room = share;
    // The compact summaries, from the whole budget (one or two real
    // columns: the tie records are small then anyway), each for 64, 128,
    // 256 or 512 padding columns.
    for (int32_t shift = 0; groups < 2 && shift <= 3; ++shift) {
      layout.compact = true;
      layout.compactShift = shift;
      blocksTake = ((groupWords + (int64_t{1} << shift) - 1) >> shift) * int64_t{sizeof(CompactSummary)};
      room = budget;
      groups = maxPaddingGroups;
      while (groups >= 2 && groups * groupWords * 8 + blocksTake + fewestSegmentBytes / 2 > room) --groups;
    }
    if (groups >= 2) {
      int64_t left = room - groups * groupWords * 8 - blocksTake;
      const int64_t leastBytes = int64_t{realRows} * 12;
      const int64_t listBytes = int64_t{realRows} * (8 + 4 * (nearColumns + 1));
      layout.rowLeasts = !layout.compact && leastBytes + fewestSegmentBytes <= left;
      if (layout.rowLeasts) left -= leastBytes;
      layout.nearLists = layout.rowLeasts && listBytes + fewestSegmentBytes <= left;
      if (layout.nearLists) left -= listBytes;
      const int64_t boundBytes = int64_t{realRows} * (16 + 4 * (nearColumns + 1));
      layout.rowBounds = layout.nearLists && boundBytes + fewestSegmentBytes <= left;
      if (layout.rowBounds) left -= boundBytes;
      int64_t segments = left / int64_t{sizeof(GroupSegment)};
      if (segments > mostSegments) segments = mostSegments;
      layout.groupCapacity = static_cast<int32_t>(groups);
      layout.groupWords = static_cast<int32_t>(groupWords);
      layout.segmentCapacity = static_cast<int32_t>(segments);
      const int64_t bytes = groups * groupWords * 8 + blocksTake + segments * int64_t{sizeof(GroupSegment)} +
                            (layout.rowLeasts ? leastBytes : 0) + (layout.nearLists ? listBytes : 0) +
                            (layout.rowBounds ? boundBytes : 0);
      layout.groupStorageWords = (bytes + 7) / 8;
      budget -= layout.groupStorageWords * 8;
      words += layout.groupStorageWords;
    }
  }
  // Tall matrices without groups: the padding columns' class, from at most
  // half of what is left.
  if (paddingColumns >= smallestClass && layout.groupCapacity == 0) {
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
  if (columnTileCount(n) >= fewestTiles) {
    const int64_t tileBytes = columnTileBytes(realRows, n);
    if (tileBytes <= budget / 2) {
      layout.tileWords = (tileBytes + 7) / 8;
      budget -= layout.tileWords * 8;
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
  const int64_t settledCostWords = int64_t{n} + (int64_t{n} + 1) / 2;
  if (!wholeNumbers && settledCostWords * 8 <= budget) {
    layout.settledCostWords = static_cast<int32_t>(settledCostWords);
    words += settledCostWords;
  }
  layout.tileOffset = words;
  words += layout.tileWords;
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
// them all (searchPaddingColumns.h).
struct PaddingClass {
  bool on;
  uint64_t potentialBits;  // that potential, bit by bit
  uint64_t* members;       // bit k - realColumns for padding column k: still at it
  int32_t* touched;        // the padding columns that are not
  int32_t touchedCount;
  int32_t touchedCapacity;
  int32_t settledBelow;    // after a search: every member below it was settled in it
};

// The padding columns of a tall matrix in groups by potential
// (searchPaddingGroups.h).
struct PaddingGroups {
  bool on;
  int32_t count;     // groups made so far (empty ones are made again)
  int32_t capacity;
  int32_t words;     // words per bit set, and blocks of 64 padding columns
  uint64_t* masks;   // group g's bit set at masks + g * words
  uint64_t bits[maxPaddingGroups];
  double potential[maxPaddingGroups];
  int32_t size[maxPaddingGroups];
  BlockSummary* blocks;            // null when compact
  CompactSummary* compactBlocks;   // null when not
  int32_t compactShift;            // each covers 64 << compactShift padding columns
  GroupSegment* segments;
  int32_t segmentCount;
  int32_t segmentCapacity;
  double* rowLeast;  // per row (null: taken from the costs when needed)
  int32_t* rowEpoch;  // the epoch its q was taken in, -1: to be taken again
  double* rowRest;   // per row, the least q outside its near columns (null: none kept)
  int32_t* rowNear;  // per row, a count (-1: none) and nearColumns columns
  double* rowBound;          // per row, a bound on its reduced costs but one (null: none kept)
  int32_t* rowBoundColumns;  // per row, a count and the nearColumns columns the bound leaves out
  int32_t* rowBoundEpoch;    // per row, the epoch the bound holds in, -1: none
  int32_t* rowBoundMisses;   // per row, relaxations it did not spare since it last did
  int64_t epoch;     // advances whenever a real column's potential rises
  int32_t lowestFree;
  double costMax;    // the greatest |cost| of the real block
  double vMax;       // the greatest |v| of a real column so far
};

// The settled columns whose path costs a search moved aside
// (searchSettledCosts.h).
struct SettledCosts {
  double* costs;     // null: the settled flags keep settled columns out
  int32_t* columns;
  int32_t count;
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
  PaddingGroups groups;
  SettledCosts settledCosts;
  ColumnTiles tiles;
  // Columns settled one by one so far, each about one relaxation of work:
  // what the searches count for the caller's offers to stop (search.h).
  // Read by nothing else.
  int64_t settledCount = 0;
};

inline void settle(Searching& s, int32_t j) {
  s.arrays.settled[j] = 1;
  ++s.settledInEight[j >> 3];
  ++s.settledCount;
}

inline CostRow rowOf(const CostRows& rows, int32_t i) {
  if (rows.squareRows != nullptr) return {rows.squareRows[i].data(), rows.n};
  if (i < rows.realRows) return {rows.block + static_cast<std::ptrdiff_t>(i) * rows.realColumns, rows.realColumns};
  return {nullptr, 0};
}

}  // namespace searching
