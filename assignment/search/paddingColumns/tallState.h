#pragma once

// Shortcut paddingGroups (tall matrices): the state of the padding columns
// kept in groups of equal potential (paddingGroups.h), and its storage.

#include <cstddef>
#include <cstdint>

#include "../arena.h"
#include "../costRows.h"

namespace searching {

// Fewer padding columns than this are not worth the groups.
constexpr int64_t fewestGrouped = 32;

// The groups, when they fit in seven eighths of what is left of the budget:
//  - one bit set over the padding columns per group (at most
//    maxPaddingGroups groups, at least two);
//  - per block of 64 padding columns a summary of the rows paired with them
//    (BlockSummary);
//  - the segments of settled members of a search (at least
//    smallestSegments);
//  - per row, its least reduced cost and when it was taken, when they
//    fit as well (otherwise the summaries take them from the costs), and
//    then, when they fit too, the nearColumns real columns of least reduced
//    cost and the least of the others, and then, when they fit too, a lower
//    bound on its reduced costs but a few, with the columns it leaves out,
//    when it was taken and how often it did not serve (belowLevel.h).
// Where that does not fit, the same with a CompactSummary per block of 64,
// 128, 256 or 512 padding columns, from all that is left; otherwise none.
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
  double uMax;        // the greatest u of the rows paired with the block's columns
  double uAbsMax;     // the greatest |u|
  double qLeast;      // the least q
  double qRest;       // the least q outside lowRows
  uint64_t lowRows;   // the columns whose row's q is small (near a tie)
  int64_t takenAt;    // realRises when it was taken, -1: to be taken again
  int64_t additions;  // rows added since (paddingWalk.h)
};

// The summary when the budget has no room for the other: no list of rows
// near a tie, and taken afresh whenever a row changes.
struct CompactSummary {
  double uMax;
  double uAbsMax;
  double qLeast;
  int64_t takenAt;  // realRises when it was taken, -1: to be taken again
};

// The padding columns of a tall matrix in groups by potential
// (paddingGroups.h).
struct PaddingGroups {
  bool on;
  int32_t count;  // groups made so far (empty ones are made again)
  int32_t capacity;
  int32_t words;    // words per bit set, and blocks of 64 padding columns
  uint64_t* masks;  // group g's bit set at masks + g * words
  uint64_t bits[maxPaddingGroups];
  double potential[maxPaddingGroups];
  int32_t size[maxPaddingGroups];
  BlockSummary* blocks;           // null when compact
  CompactSummary* compactBlocks;  // null when not
  int32_t compactShift;           // each covers 64 << compactShift padding columns
  GroupSegment* segments;
  int32_t segmentCount;
  int32_t segmentCapacity;
  int32_t spilledFrom;  // the columns whose members a search recorded one by one: from..to-1
  int32_t spilledTo;
  int64_t spills;            // segments so recorded, over the call
  double* rowLeastReduced;          // per row (null: taken from the costs when needed)
  int32_t* leastTakenAt;     // per row, realRises when its q was taken, -1: to be taken again
  double* rowRest;           // per row, the least q outside its near columns (null: none kept)
  int32_t* rowNear;          // per row, a count (-1: none) and nearColumns columns
  double* rowBound;          // per row, a bound on its reduced costs but one (null: none kept)
  int32_t* rowBoundColumns;  // per row, a count and the nearColumns columns the bound leaves out
  int32_t* boundTakenAt;     // per row, realRises when the bound was taken (it holds until the next), -1: none
  int32_t* rowBoundMisses;   // per row, relaxations it did not spare since it last did
  int64_t realRises;         // advances whenever a real column's potential rises
  int32_t lowestFree;
  double costMax;  // the greatest |cost| of the real block
  double vMax;     // the greatest |v| of a real column so far
};

// Carves the groups (when groupsAsked and they fit) for a tall matrix; they
// stay off otherwise, and on a matrix with a cost that is not finite or above boundedCost in magnitude
// (block: the real costs, row after row, or null while measuring, when the
// storage is planned as if every cost were bounded).  segmentLimit, when
// positive, caps the segments, for the tests of the members recorded one by
// one.
//
// Why bounded costs keep every path cost finite.  With every cost (padding
// included) at most C in magnitude, the row minima are in [-C, C] and the
// column minima in [-2C, 2C].  An unpaired column keeps its potential (only
// settled columns other than the end column change), and every pair keeps a
// reduced cost of zero, so in exact arithmetic a row's potential is at most
// C + 2C = 3C (reduced costs with an unpaired column are not negative), a
// paired column's at least -4C, path costs lie in [0, 6C] and every sum the
// searches form within 12C, as the tie levels' argument has it
// (tieLevels.h).  Rounding moves each of these by a relative 2^-53 of the
// values it is formed from, and the bounds rest on values that do not
// gather it (the costs and the unpaired columns' potentials), so every value
// stays below 16C = 2^964 for C = 2^960: nothing overflows, so no infinity
// and no NaN arises.
inline constexpr double boundedCost = 0x1p960;

void placeTallPath(Arena& arena, int32_t realRows, int32_t realColumns, int32_t n, const double* block,
                   bool groupsAsked, int32_t segmentLimit, PaddingGroups& groups);

// Their state before the first search, after the greedy start.
void startTallPath(PaddingGroups& groups, const CostRows& rows, const double* columnPotential,
                   const int32_t* columnMate);

}  // namespace searching
