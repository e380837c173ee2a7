/*
 * Decides whether the padding columns of a tall matrix can be handled in groups, lays out the
 * storage for that, and sets its starting state. placeTallPath runs first: it turns the groups
 * down for small shapes, costs out of bounds or too small a budget, and otherwise takes the arrays
 * from the arena as planGroups sized them. startTallPath then fills those arrays from the
 * potentials and pairings, and does nothing when the groups were left off. Both work on one
 * PaddingGroups, whose null pointers mark the optional arrays that did not fit.
 */
#include "tallState.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace searching {

namespace {

// Copies the representation rather than comparing values: 0.0 and -0.0 give different words, and a
// NaN's word equals itself.
uint64_t bitsOfPotential(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// How the groups' storage is laid out for a shape, from the budget left.
struct GroupsPlan {
  int32_t capacity;  // 0: no groups
  int32_t words;
  bool compact;
  int32_t compactShift;
  // The three flags form a chain: nearLists needs rowLeastsReduced, and rowBounds needs nearLists.
  bool rowLeastsReduced;
  bool nearLists;
  bool rowBounds;
  int32_t segments;
};

// Shares the budget out by priority: bit sets and block summaries first, then the per-row arrays
// in order of need, and the segments get what is left. A plan of capacity 0 means no groups.
GroupsPlan planGroups(int64_t budget, int32_t realRows, int64_t paddingColumns) {
  GroupsPlan plan{0, 0, false, 0, false, false, false, 0};
  const int64_t groupWords = (paddingColumns + 63) / 64;
  const int64_t share = budget / 8 * 7;
  const int64_t blockBytes = groupWords * int64_t{sizeof(BlockSummary)};
  const int64_t fewestSegmentBytes = smallestSegments * int64_t{sizeof(GroupSegment)};
  int64_t groups = maxPaddingGroups;
  while (groups >= 2 && groups * groupWords * 8 + blockBytes + fewestSegmentBytes > share) --groups;
  int64_t blocksTake = blockBytes;
  int64_t room = share;
  // The compact summaries, from the whole budget (one or two real columns:
  // the tie records are small then anyway), each for 64, 128, 256 or 512
  // padding columns.
  for (int32_t shift = 0; groups < 2 && shift <= 3; ++shift) {
    // Reached only while fewer than two groups fit, so the first shift that fits two wins and the
    // summaries stay as fine as the budget lets them. The block count rounds up: 130 padding
    // columns make 3 words, and at shift 1 that is (3 + 1) >> 1 = 2 blocks.
    plan.compact = true;
    plan.compactShift = shift;
    blocksTake = ((groupWords + (int64_t{1} << shift) - 1) >> shift) * int64_t{sizeof(CompactSummary)};
    room = budget;
    groups = maxPaddingGroups;
    while (groups >= 2 && groups * groupWords * 8 + blocksTake + fewestSegmentBytes / 2 > room) --groups;
  }
  if (groups < 2) return GroupsPlan{0, 0, false, 0, false, false, false, 0};
  int64_t left = room - groups * groupWords * 8 - blocksTake;
  // These byte counts must match what placeGroups takes. Here it is a double and an int32_t per
  // row, so 1000 rows need 12000 bytes; each optional set is granted only if the fewest segments
  // still fit after it.
  const int64_t leastBytes = int64_t{realRows} * 12;
  const int64_t listBytes = int64_t{realRows} * (8 + 4 * (nearColumns + 1));
  const int64_t boundBytes = int64_t{realRows} * (16 + 4 * (nearColumns + 1));
  plan.rowLeastsReduced = !plan.compact && leastBytes + fewestSegmentBytes <= left;
  if (plan.rowLeastsReduced) left -= leastBytes;
  plan.nearLists = plan.rowLeastsReduced && listBytes + fewestSegmentBytes <= left;
  if (plan.nearLists) left -= listBytes;
  plan.rowBounds = plan.nearLists && boundBytes + fewestSegmentBytes <= left;
  if (plan.rowBounds) left -= boundBytes;
  // Each array is rounded up to whole words: a few bytes of slack.
  int64_t segments = (left - 128) / int64_t{sizeof(GroupSegment)};
  if (segments > mostSegments) segments = mostSegments;
  // Also catches a negative count, when the slack exceeds what was left.
  if (segments < smallestSegments / 2) return GroupsPlan{0, 0, false, 0, false, false, false, 0};
  plan.capacity = static_cast<int32_t>(groups);
  plan.words = static_cast<int32_t>(groupWords);
  plan.segments = static_cast<int32_t>(segments);
  return plan;
}

// Takes the arrays the plan paid for. Exactly one of blocks and compactBlocks is non-null
// afterwards, and the walk picks its kind of summary by that.
void placeGroups(Arena& arena, const GroupsPlan& plan, int32_t realRows, PaddingGroups& p) {
  const std::size_t rows = static_cast<std::size_t>(realRows);
  const std::size_t rowColumns = rows * (nearColumns + 1);
  p.on = true;
  p.capacity = plan.capacity;
  p.words = plan.words;
  p.masks = take<uint64_t>(arena, static_cast<std::size_t>(plan.capacity) * static_cast<std::size_t>(plan.words));
  p.blocks = nullptr;
  p.compactBlocks = nullptr;
  p.compactShift = plan.compactShift;
  if (plan.compact) {
    const int32_t blocks = (p.words + (1 << p.compactShift) - 1) >> p.compactShift;
    p.compactBlocks = take<CompactSummary>(arena, static_cast<std::size_t>(blocks));
  } else {
    p.blocks = take<BlockSummary>(arena, static_cast<std::size_t>(p.words));
  }
  p.segmentCapacity = plan.segments;
  p.spilledFrom = 0;
  p.spilledTo = 0;
  p.spills = 0;
  p.segments = take<GroupSegment>(arena, static_cast<std::size_t>(plan.segments));
  p.rowLeastReduced = plan.rowLeastsReduced ? take<double>(arena, rows) : nullptr;
  p.leastTakenAt = plan.rowLeastsReduced ? take<int32_t>(arena, rows) : nullptr;
  p.rowRest = plan.nearLists ? take<double>(arena, rows) : nullptr;
  p.rowNear = plan.nearLists ? take<int32_t>(arena, rowColumns) : nullptr;
  p.rowBound = plan.rowBounds ? take<double>(arena, rows) : nullptr;
  p.rowBoundColumns = plan.rowBounds ? take<int32_t>(arena, rowColumns) : nullptr;
  p.boundTakenAt = plan.rowBounds ? take<int32_t>(arena, rows) : nullptr;
  p.rowBoundMisses = plan.rowBounds ? take<int32_t>(arena, rows) : nullptr;
}

// True only if every cost is within boundedCost in magnitude; an empty block passes. The product
// is formed in ptrdiff_t, since rows times columns may exceed 32 bits.
bool costsBounded(const double* block, int32_t realRows, int32_t realColumns) {
  const std::ptrdiff_t cells = static_cast<std::ptrdiff_t>(realRows) * realColumns;
  bool bounded = true;
  for (std::ptrdiff_t k = 0; k < cells; ++k) bounded = bounded && std::fabs(block[k]) <= boundedCost;
  return bounded;
}

}  // namespace

void placeTallPath(Arena& arena, int32_t realRows, int32_t realColumns, int32_t n, const double* block,
                   bool groupsAsked, int32_t segmentLimit, PaddingGroups& groups) {
  // Cleared before any test, so each early return leaves the groups off.
  groups.on = false;
  const int64_t paddingColumns = int64_t{n} - realColumns;
  if (paddingColumns < fewestGrouped || !groupsAsked) return;
  // NaN is not at most anything.
  if (block != nullptr && !costsBounded(block, realRows, realColumns)) return;
  GroupsPlan plan = planGroups(static_cast<int64_t>(budgetLeft(arena)), realRows, paddingColumns);
  // A limit of zero or less means no cap; a positive one can only lower the planned count.
  if (segmentLimit > 0 && plan.segments > segmentLimit) plan.segments = segmentLimit;
  if (plan.capacity > 0) placeGroups(arena, plan, realRows, groups);
}

// Needs the padding columns to share one potential on entry, since group 0 takes that of the first
// padding column for all of them.
void startTallPath(PaddingGroups& p, const CostRows& rows, const double* columnPotential,
                   const int32_t* columnMate) {
  const int32_t realRows = rows.realRows;
  const int32_t realColumns = rows.realColumns;
  const int32_t n = rows.n;
  const int32_t paddingColumns = n - realColumns;
  if (!p.on) return;
  // Every padding column in group 0, at that potential; every summary and
  // row to be taken.
  p.count = 1;
  p.bits[0] = bitsOfPotential(columnPotential[realColumns]);
  p.potential[0] = columnPotential[realColumns];
  p.size[0] = paddingColumns;
  for (int32_t w = 0; w < p.words; ++w) p.masks[w] = ~uint64_t{0};
  // Bits past the last column must stay clear, or the walk would meet members that do not exist.
  // With 130 columns the last word keeps 130 % 64 = 2 bits, the value 3. A multiple of 64 is
  // skipped because the formula would then empty a full word.
  if (paddingColumns % 64 != 0) p.masks[p.words - 1] = (uint64_t{1} << (paddingColumns % 64)) - 1;
  // The other groups' bit sets are cleared as they are made.
  for (int64_t w = p.words; w < int64_t{p.capacity} * p.words; ++w) p.masks[w] = 0;
  if (p.compactBlocks != nullptr) {
    const int32_t blocks = (p.words + (1 << p.compactShift) - 1) >> p.compactShift;
    // realRises starts at 0 and a summary is current only when takenAt equals it, so -1 forces the
    // first use to compute it.
    for (int32_t b = 0; b < blocks; ++b) p.compactBlocks[b].takenAt = -1;
  } else {
    for (int32_t w = 0; w < p.words; ++w) p.blocks[w].takenAt = -1;
  }
  p.segmentCount = 0;
  for (int32_t i = 0; i < realRows && p.leastTakenAt != nullptr; ++i) p.leastTakenAt[i] = -1;
  for (int32_t i = 0; i < realRows && p.rowBound != nullptr; ++i) {
    p.boundTakenAt[i] = -1;
    p.rowBoundMisses[i] = 0;
  }
  p.realRises = 0;
  // Ends at n when every padding column is already paired.
  p.lowestFree = realColumns;
  while (p.lowestFree < n && columnMate[p.lowestFree] != -1) ++p.lowestFree;
  double costMax = 0.0;
  bool nan = false;
  const std::ptrdiff_t cells = static_cast<std::ptrdiff_t>(realRows) * realColumns;
  for (std::ptrdiff_t k = 0; k < cells; ++k) {
    const double magnitude = std::fabs(rows.block[k]);
    // A NaN fails this comparison and would vanish from the maximum, hence the separate flag.
    costMax = magnitude > costMax ? magnitude : costMax;
    nan = nan || rows.block[k] != rows.block[k];
  }
  // A NaN cost makes the walk's tests fail, which only costs time.
  p.costMax = nan ? std::numeric_limits<double>::infinity() : costMax;
  double vMax = 0.0;
  for (int32_t k = 0; k < realColumns; ++k) {
    const double magnitude = std::fabs(columnPotential[k]);
    // A NaN is taken in and then stays, as no later magnitude compares greater than it; boundHolds
    // then fails for every row.
    vMax = magnitude > vMax || magnitude != magnitude ? magnitude : vMax;
  }
  p.vMax = vMax;
}

}  // namespace searching
