/*
 * Turns plain facts about a call into refusals: each check tests its facts in sequence and returns
 * at the first failure, with refuse writing the identifier and message into the caller's Refusal.
 * A call that passes leaves that record untouched. The checks keep no state of their own, so the
 * order between them matters: the pair count relies on list sizes already limited, and the storage
 * check relies on row tallies that the caller gathers through countTrajectoryRows while it walks
 * the elements.
 */
#include "trackPairErrorsChecks.h"

namespace {

constexpr uint64_t int32Limit = uint64_t{1} << 31;  // counts and sizes stay below this

// A variadic %llu needs exactly unsigned long long, while uint64_t is unsigned long on some
// platforms.
unsigned long long printable(uint64_t value) { return static_cast<unsigned long long>(value); }

const char* listName(int list) { return list == 0 ? "first" : "second"; }

// The column a mode reads last: 8 in world mode, 6 in box mode.
uint64_t columnsRead(bool worldCoordinates) { return worldCoordinates ? 8 : 6; }

const char* modeName(bool worldCoordinates) { return worldCoordinates ? "world" : "box"; }

}  // namespace

bool trackPairErrorsCallRefused(int64_t inputs, int64_t outputs, const TrackPairErrorsWords& words,
                                Refusal& refusal) {
  // Tested before the outputs, so a call wrong in both numbers is reported for its inputs.
  if (inputs != 4)
    return refuse(refusal, Fault::wrongKind,
                  inputs < 4 ? "trackPairErrors:notEnoughInputs" : "trackPairErrors:tooManyInputs",
                  "trackPairErrors expects 4 inputs (first list, second list, %s, %s), but was given %lld.",
                  words.threshold, words.mode, static_cast<long long>(inputs));
  if (outputs > 3)
    return refuse(refusal, Fault::wrongKind, "trackPairErrors:tooManyOutputs",
                  "trackPairErrors gives at most 3 outputs (pairCost, missesB, missesA), but %lld were requested.",
                  static_cast<long long>(outputs));
  return false;
}

bool trajectoryListRefused(const TrajectoryListFacts& facts, int list, const TrackPairErrorsWords& words,
                           Refusal& refusal) {
  // facts.kind goes into the message only here, so it needs a value only when isList is false.
  if (!facts.isList)
    return refuse(refusal, Fault::wrongKind, "trackPairErrors:listNotCell",
                  "Input %d (the %s list) must be %s, but is %s.", list + 1, listName(list), words.list, facts.kind);
  if (facts.count >= int32Limit)
    return refuse(refusal, Fault::wrongShapeOrValue, "trackPairErrors:tooLarge",
                  "The %s list holds %llu trajectories; at most 2147483647 are supported.", listName(list),
                  printable(facts.count));
  return false;
}

bool scalarInputRefused(const ScalarInputFacts& facts, int input, const TrackPairErrorsWords& words,
                        Refusal& refusal) {
  // Inputs count from 0 here and from 1 in the message: 2 selects the threshold and is printed as
  // input 3.
  const char* name = input == 2 ? words.threshold : words.mode;
  if (!facts.isNumeric)
    return refuse(refusal, Fault::wrongKind, "trackPairErrors:notNumeric", "Input %d (%s) must be %s, but is %s.",
                  input + 1, name, words.scalar, facts.kind);
  // More than one element is accepted; only an empty array, which has no first element to read, is
  // refused.
  if (facts.elements == 0)
    return refuse(refusal, Fault::wrongShapeOrValue, "trackPairErrors:emptyInput",
                  "Input %d (%s) must have at least one element, but is empty.", input + 1, name);
  return false;
}

// The limit itself is allowed: 65536 by 32768 is exactly 2^31 pairs and passes, 65536 by 32769 is
// refused. An empty list gives 0 pairs and passes.
bool blockSizeRefused(uint64_t countA, uint64_t countB, Refusal& refusal) {
  // Both counts are below 2^31, so the product cannot wrap.
  if (countA * countB > int32Limit)
    return refuse(refusal, Fault::wrongShapeOrValue, "trackPairErrors:tooLarge",
                  "%llu by %llu trajectory pairs were asked for; at most 2147483648 pairs are supported.",
                  printable(countA), printable(countB));
  return false;
}

bool trajectoryRefused(const TrajectoryFacts& facts, int list, uint64_t index, bool worldCoordinates,
                       const TrackPairErrorsWords& words, Refusal& refusal) {
  const unsigned long long element = printable(index + 1);
  // Comes before the type test, so a missing element gets its own message and its kind is never
  // printed.
  if (!facts.present)
    return refuse(refusal, Fault::wrongKind, "trackPairErrors:missingTrajectory",
                  "Element %llu of the %s list is missing; every element must be a trajectory matrix.", element,
                  listName(list));
  if (!facts.isRealDouble)
    return refuse(refusal, Fault::wrongKind, "trackPairErrors:badTrajectory",
                  "Element %llu of the %s list must be %s, but is %s.", element, listName(list), words.trajectory,
                  facts.kind);
  // The last column read starts at (needed - 1) * rows, which sets the row limit below: 2147483647
  // / 5 gives 429496729 rows in box mode, 2147483647 / 7 gives 306783378 in world mode.
  const uint64_t needed = columnsRead(worldCoordinates);
  // Extra columns are accepted, and so is a matrix with no rows if it has enough columns.
  if (facts.columns < needed)
    return refuse(refusal, Fault::wrongShapeOrValue, "trackPairErrors:tooFewColumns",
                  "Element %llu of the %s list has %llu columns, but %s mode reads columns 1 to %llu.", element,
                  listName(list), printable(facts.columns), modeName(worldCoordinates), printable(needed));
  // Column positions (column - 1) * rows are 32-bit, for every column read.
  // A row count of 2^61 or more is refused before the product could wrap.
  if (facts.rows >= (uint64_t{1} << 61) || facts.rows * (needed - 1) >= int32Limit)
    return refuse(refusal, Fault::wrongShapeOrValue, "trackPairErrors:tooLarge",
                  "Element %llu of the %s list has %llu rows; in %s mode at most %llu are supported.", element,
                  listName(list), printable(facts.rows), modeName(worldCoordinates),
                  printable((int32Limit - 1) / (needed - 1)));
  return false;
}

// Call once for each element that trajectoryRefused has passed; rows of 40, 100 and 70 give total
// 210 and longest 100. With the limits on rows and elements, the total stays below 2^60. The count
// is left as the caller set it.
void countTrajectoryRows(ListRows& list, uint64_t rows) {
  list.total += rows;
  if (rows > list.longest) list.longest = rows;
}

bool blockStorageRefused(const ListRows& listA, const ListRows& listB, const MemoryLimit& limit,
                         Refusal& refusal, double hostBytes) {
  const double commandBytes = blockStorageBytes(listA, listB);
  // Returning here also ignores hostBytes, however large.
  if (commandBytes == 0.0) return false;  // nothing is evaluated, and nothing copied
  const double needed = commandBytes + hostBytes;
  if (!exceedsMemoryLimit(needed, limit)) return false;
  char limitText[320];
  // The text must be ready before refuse builds the message that quotes it.
  describeMemoryLimit(limit, limitText, sizeof limitText);
  return refuse(refusal, Fault::notEnoughMemory, "trackPairErrors:notEnoughMemory",
                "%llu by %llu trajectory pairs need %.0f bytes (%.1f GB) of storage, but %s.", printable(listA.count),
                printable(listB.count), needed, needed / 1e9, limitText);
}
