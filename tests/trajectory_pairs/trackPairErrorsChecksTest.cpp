// The checks of a trackPairErrors call without a host: the sort of fault
// each refusal is (which a Python host turns into its exception), messages
// formed from another host's words, the rows tallied for the storage check,
// and that check against a limit of each kind.
#include "trackPairErrorsChecks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Calls the checks directly with hand-made facts about the inputs and looks at the refusal each
// one fills in: its identifier, its sort of fault and its message. A check returns true when it
// refuses, and the tests read the identifier and message only after that. The first two tests sit
// on either side of the same limits, the third swaps in another host's words, and the last three
// follow row tallies into the storage estimate and its comparison with a memory limit.
const TrackPairErrorsWords& matlab = trackPairErrorsWordsInMatlab;

// Facts of an element that is present and of the right type, so that only its row and column
// counts can get it refused. The empty string is where the other cases describe the wrong type.
TrajectoryFacts trajectory(uint64_t rows, uint64_t columns) { return TrajectoryFacts{true, true, "", rows, columns}; }

// Wrong argument counts and wrong types are wrongKind, while inputs of the right type with an
// unusable size or column count are wrongShapeOrValue. A Python host picks its exception by this,
// so moving a case between the two changes what callers catch.
TEST(TrackPairErrorsChecks, EachRefusalHasItsSortOfFault) {
  struct Case {
    const char* name;
    std::function<bool(Refusal&)> check;
    const char* identifier;
    Fault fault;
  };
  // List, element and input positions are passed counting from 0. Sizes are set just past a limit
  // where possible: 429496730 rows times 5 is 2147483650, two more than 2^31.
  const std::vector<Case> cases = {
      {"three inputs", [](Refusal& r) { return trackPairErrorsCallRefused(3, 3, matlab, r); },
       "trackPairErrors:notEnoughInputs", Fault::wrongKind},
      {"five inputs", [](Refusal& r) { return trackPairErrorsCallRefused(5, 3, matlab, r); },
       "trackPairErrors:tooManyInputs", Fault::wrongKind},
      {"four outputs", [](Refusal& r) { return trackPairErrorsCallRefused(4, 4, matlab, r); },
       "trackPairErrors:tooManyOutputs", Fault::wrongKind},
      {"list not a list", [](Refusal& r) { return trajectoryListRefused({false, "a struct array", 1}, 1, matlab, r); },
       "trackPairErrors:listNotCell", Fault::wrongKind},
      {"2^31 trajectories",
       [](Refusal& r) { return trajectoryListRefused({true, "", uint64_t{1} << 31}, 0, matlab, r); },
       "trackPairErrors:tooLarge", Fault::wrongShapeOrValue},
      {"char threshold", [](Refusal& r) { return scalarInputRefused({false, "a char array", 3}, 2, matlab, r); },
       "trackPairErrors:notNumeric", Fault::wrongKind},
      {"empty mode", [](Refusal& r) { return scalarInputRefused({true, "", 0}, 3, matlab, r); },
       "trackPairErrors:emptyInput", Fault::wrongShapeOrValue},
      {"2^31 + 2^16 pairs",
       [](Refusal& r) { return blockSizeRefused(uint64_t{1} << 16, (uint64_t{1} << 15) + 1, r); },
       "trackPairErrors:tooLarge", Fault::wrongShapeOrValue},
      {"missing element", [](Refusal& r) { return trajectoryRefused({false, false, "", 0, 0}, 0, 4, true, matlab, r); },
       "trackPairErrors:missingTrajectory", Fault::wrongKind},
      {"int32 element",
       [](Refusal& r) { return trajectoryRefused({true, false, "an int32 array", 3, 8}, 0, 0, true, matlab, r); },
       "trackPairErrors:badTrajectory", Fault::wrongKind},
      {"seven columns in world mode", [](Refusal& r) { return trajectoryRefused(trajectory(3, 7), 1, 0, true, matlab, r); },
       "trackPairErrors:tooFewColumns", Fault::wrongShapeOrValue},
      {"rows beyond 32-bit positions in box mode",
       [](Refusal& r) { return trajectoryRefused(trajectory(429496730, 6), 1, 0, false, matlab, r); },
       "trackPairErrors:tooLarge", Fault::wrongShapeOrValue},
      {"rows whose product would wrap",
       [](Refusal& r) { return trajectoryRefused(trajectory(uint64_t{1} << 62, 8), 1, 0, true, matlab, r); },
       "trackPairErrors:tooLarge", Fault::wrongShapeOrValue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh refusal for each case keeps an earlier identifier from satisfying a later check.
    Refusal refusal{};
    // Stops the test if nothing was refused, since the identifier compared next may then not have
    // been set.
    ASSERT_TRUE(c.check(refusal));
    EXPECT_STREQ(refusal.identifier, c.identifier);
    EXPECT_EQ(refusal.fault, c.fault);
  }
}

// The largest accepted value of each limit, partnered with the refused ones above. One refusal is
// passed through all the calls, and its fault must still be none at the end.
TEST(TrackPairErrorsChecks, TheLimitsThemselvesPass) {
  Refusal refusal{};
  EXPECT_FALSE(trackPairErrorsCallRefused(4, 0, matlab, refusal));
  EXPECT_FALSE(trackPairErrorsCallRefused(4, 3, matlab, refusal));
  EXPECT_FALSE(trajectoryListRefused({true, "", (uint64_t{1} << 31) - 1}, 0, matlab, refusal));
  EXPECT_FALSE(blockSizeRefused(uint64_t{1} << 16, uint64_t{1} << 15, refusal));  // exactly 2^31 pairs
  // A trajectory without rows is accepted as long as it has the six columns box mode reads.
  EXPECT_FALSE(trajectoryRefused(trajectory(0, 6), 0, 0, false, matlab, refusal));
  // In column-major storage the sixth column starts at 5 * rows, here 2147483645, which still fits
  // a 32-bit position; world mode reads an eighth column, hence the factor 7 below.
  EXPECT_FALSE(trajectoryRefused(trajectory(429496729, 6), 0, 0, false, matlab, refusal));  // 5 * rows < 2^31
  EXPECT_FALSE(trajectoryRefused(trajectory(306783378, 8), 0, 0, true, matlab, refusal));   // 7 * rows < 2^31
  EXPECT_EQ(refusal.fault, Fault::none);
}

TEST(TrackPairErrorsChecks, MessagesUseTheHostsWords) {
  // The words are, in order, what a list must be, what an element must be, what a scalar must be,
  // and the names of the third and fourth inputs.
  const TrackPairErrorsWords python{"a sequence of trajectory arrays", "a real float64 array", "a real number",
                                    "threshold", "world_coordinates"};
  struct Case {
    std::function<bool(Refusal&)> check;
    const char* message;
  };
  // Positions passed from 0 appear in messages counted from 1: list 1, element 2 becomes "Element
  // 3 of the second list". The lambdas hold python by reference, so it has to outlive this table.
  const std::vector<Case> cases = {
      {[&](Refusal& r) { return trackPairErrorsCallRefused(2, 3, python, r); },
       "trackPairErrors expects 4 inputs (first list, second list, threshold, world_coordinates), but was given 2."},
      {[&](Refusal& r) { return trajectoryListRefused({false, "a dict", 0}, 0, python, r); },
       "Input 1 (the first list) must be a sequence of trajectory arrays, but is a dict."},
      {[&](Refusal& r) { return scalarInputRefused({false, "a str", 1}, 3, python, r); },
       "Input 4 (world_coordinates) must be a real number, but is a str."},
      {[&](Refusal& r) { return trajectoryRefused({true, false, "an object array", 2, 8}, 1, 2, true, python, r); },
       "Element 3 of the second list must be a real float64 array, but is an object array."},
      // Shape and value messages are the same in every host.
      {[&](Refusal& r) { return trajectoryRefused(trajectory(4, 6), 0, 0, true, python, r); },
       "Element 1 of the first list has 6 columns, but world mode reads columns 1 to 8."},
  };
  for (const Case& c : cases) {
    Refusal refusal{};
    ASSERT_TRUE(c.check(refusal));
    // Compares the whole text, so a change of wording or punctuation in a message has to be made
    // here too.
    EXPECT_STREQ(refusal.message, c.message);
  }
}

TEST(TrackPairErrorsChecks, RowsAreTalliedForTheStorageCheck) {
  // The number of trajectories is set beforehand; tallying adds to the total and raises the
  // longest. Rows of 5, 0 and 9 give 14 and 9, and the empty trajectory still belongs to the count
  // of 3.
  ListRows rows{3, 0, 0};
  for (uint64_t r : {5u, 0u, 9u}) countTrajectoryRows(rows, r);
  EXPECT_EQ(rows.count, 3u);
  EXPECT_EQ(rows.total, 14u);
  EXPECT_EQ(rows.longest, 9u);
}

TEST(TrackPairErrorsChecks, StorageIsComparedWithTheLimitThatApplies) {
  const ListRows listA{20000, 20000, 1};
  const ListRows listB{20000, 20000, 1};
  // The three blocks alone take 3 * 20000 * 20000 * 8 = 9.6e9 bytes, already above the 8e9 limit;
  // lists and frame tables come on top.
  const double needed = blockStorageBytes(listA, listB);  // three blocks of 4e8 pairs, about 9.6 GB
  Refusal refusal{};
  // The figures are the limit, what is in use and what is left: 8e9 - 1e9 = 7e9. The message must
  // quote the limit itself, not the remainder.
  ASSERT_TRUE(blockStorageRefused(listA, listB, MemoryLimit{MemoryLimitKind::dataSegment, 8e9, 1e9, 7e9}, refusal));
  EXPECT_STREQ(refusal.identifier, "trackPairErrors:notEnoughMemory");
  EXPECT_EQ(refusal.fault, Fault::notEnoughMemory);
  const std::string message = refusal.message;
  EXPECT_NE(message.find("20000 by 20000 trajectory pairs need " + std::to_string(static_cast<long long>(needed))),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("data-size limit (RLIMIT_DATA, set by ulimit -d) is 8000000000 bytes"), std::string::npos)
      << message;

  Refusal accepted{};
  // A need exactly equal to what is left is accepted.
  EXPECT_FALSE(blockStorageRefused(listA, listB, MemoryLimit{MemoryLimitKind::physicalMemory, needed, 0, needed},
                                   accepted));
  // With an empty list the estimate is 0 bytes, so even a limit of 0 lets the call through.
  EXPECT_FALSE(blockStorageRefused(ListRows{0, 0, 0}, listB, MemoryLimit{MemoryLimitKind::physicalMemory, 0, 0, 0},
                                   accepted));
  EXPECT_EQ(accepted.fault, Fault::none);
}

TEST(TrackPairErrorsChecks, StorageTheHostObtainsCountsToo) {
  const ListRows listA{300, 30000, 100};
  const ListRows listB{200, 20000, 100};
  const double needed = blockStorageBytes(listA, listB);
  // Leaves no byte to spare, so the same lists pass or fail purely by what the host adds.
  const MemoryLimit exactlyEnough{MemoryLimitKind::physicalMemory, needed, 0, needed};
  Refusal refusal{};
  EXPECT_FALSE(blockStorageRefused(listA, listB, exactlyEnough, refusal, 0.0));
  // 3200000 bytes is 50000 rows of 8 columns of 8-byte doubles, the size of a copy of both lists.
  ASSERT_TRUE(blockStorageRefused(listA, listB, exactlyEnough, refusal, 3200000.0));
  // The message has to report the sum of both needs, not the block's share alone.
  EXPECT_NE(std::string(refusal.message).find(std::to_string(static_cast<long long>(needed + 3200000.0)) + " bytes"),
            std::string::npos)
      << refusal.message;
  // A block with an empty list copies nothing either.
  Refusal empty{};
  // Even 1e12 bytes claimed for the host are disregarded when one list is empty.
  EXPECT_FALSE(blockStorageRefused(ListRows{0, 0, 0}, listB, MemoryLimit{MemoryLimitKind::physicalMemory, 0, 0, 0},
                                   empty, 1e12));
}

}  // namespace
