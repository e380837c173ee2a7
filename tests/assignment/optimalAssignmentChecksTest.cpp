// The checks of an optimalAssignment call without a host: the sort of fault
// each refusal is (which a Python host turns into its exception), messages
// formed from another host's words, and the storage check against limits of
// every kind.
#include "optimalAssignmentChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "callStorage.h"

namespace {

// Nothing in a refusal needs releasing, whichever way a host unwinds.
static_assert(std::is_trivially_copyable<Refusal>::value && std::is_trivially_destructible<Refusal>::value,
              "a refusal must hold no storage of its own");

// Copies the text into a std::string, so it must be non-null and end in a zero byte. An empty part
// is found at position 0 and would match every text.
bool contains(const char* text, const std::string& part) { return std::string(text).find(part) != std::string::npos; }

// Facts that pass the checks of kind and dimension count, so only the sizes can cause a refusal.
// The words for the kind stay empty because only a refusal over the kind needs them.
CostMatrixFacts realMatrix(uint64_t rows, uint64_t columns) { return CostMatrixFacts{true, "", 2, rows, columns}; }

TEST(OptimalAssignmentChecks, EachRefusalHasItsSortOfFault) {
  struct Case {
    const char* name;
    int64_t inputs, outputs;
    CostMatrixFacts facts;
    const char* identifier;
    Fault fault;
  };
  // Each case breaks one rule: the first three pair a wrong argument count with a good 2 by 2
  // matrix, the rest pair good counts with bad facts. In the 2^31 elements case both dimensions
  // are within range and only their product, 2^16 * 2^15, is too large. In the last, 2^80 taken
  // modulo 2^64 is 0, so a plain 64-bit product would look like an empty matrix.
  const std::vector<Case> cases = {
      {"no input", 0, 1, realMatrix(2, 2), "optimalAssignment:notEnoughInputs", Fault::wrongKind},
      {"two inputs", 2, 1, realMatrix(2, 2), "optimalAssignment:tooManyInputs", Fault::wrongKind},
      {"three outputs", 1, 3, realMatrix(2, 2), "optimalAssignment:tooManyOutputs", Fault::wrongKind},
      {"int32", 1, 2, {false, "an int32 array", 2, 2, 2}, "optimalAssignment:notRealDouble", Fault::wrongKind},
      {"three dimensions", 1, 2, {true, "", 3, 2, 4}, "optimalAssignment:notMatrix", Fault::wrongShapeOrValue},
      {"one dimension", 1, 2, {true, "", 1, 5, 1}, "optimalAssignment:notMatrix", Fault::wrongShapeOrValue},
      {"2^31 columns", 1, 2, realMatrix(1, uint64_t{1} << 31), "optimalAssignment:tooLarge",
       Fault::wrongShapeOrValue},
      {"2^31 elements", 1, 2, realMatrix(uint64_t{1} << 16, uint64_t{1} << 15), "optimalAssignment:tooLarge",
       Fault::wrongShapeOrValue},
      {"rows times columns would wrap", 1, 2, realMatrix(uint64_t{1} << 40, uint64_t{1} << 40),
       "optimalAssignment:tooLarge", Fault::wrongShapeOrValue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Refusal refusal{};
    // The matrix is looked at only when the argument counts pass, so the record holds the first
    // refusal and nothing overwrites it.
    const bool refused = optimalAssignmentCallRefused(c.inputs, c.outputs, refusal) ||
                         costMatrixRefused(c.facts, costMatrixKindInMatlab, refusal);
    ASSERT_TRUE(refused);
    EXPECT_STREQ(refusal.identifier, c.identifier);
    EXPECT_EQ(refusal.fault, c.fault);
    // The wording is left free here; the length only shows that a real sentence was written.
    EXPECT_GT(std::string(refusal.message).size(), 20u);
  }
}

TEST(OptimalAssignmentChecks, AcceptedCallsLeaveTheRecordUntouched) {
  Refusal refusal{};
  for (int64_t outputs : {0, 1, 2}) EXPECT_FALSE(optimalAssignmentCallRefused(1, outputs, refusal));
  EXPECT_FALSE(costMatrixRefused(realMatrix(0, 0), costMatrixKindInMatlab, refusal));
  // The largest size accepted, 2^31 - 1, both as a dimension and as an element count; one more is
  // refused in the cases above.
  EXPECT_FALSE(costMatrixRefused(realMatrix((uint64_t{1} << 31) - 1, 1), costMatrixKindInMatlab, refusal));
  EXPECT_EQ(refusal.fault, Fault::none);
}

TEST(OptimalAssignmentChecks, KindMessagesUseTheHostsWords) {
  Refusal refusal{};
  ASSERT_TRUE(costMatrixRefused({false, "a complex128 array", 2, 3, 3}, "a real float64 array", refusal));
  EXPECT_STREQ(refusal.message, "The cost matrix must be a real float64 array, but is a complex128 array.");
}

TEST(OptimalAssignmentChecks, StorageIsComparedWithTheLimitThatApplies) {
  const double needed = callStorageBytes(20000, 20000);  // about 6.8 GB
  struct Case {
    // The numbers are the limit, what is already used and what is left, as in 4e9 - 1e9 = 3e9. The
    // message quotes the limit itself, not the remainder.
    MemoryLimit limit;
    bool refused;
    // Also names the case in a failure's trace; empty where the call is accepted, since no message
    // is then compared.
    std::string limitWords;
  };
  const std::vector<Case> cases = {
      {{MemoryLimitKind::physicalMemory, 2e9, 0, 2e9}, true, "the machine has 2000000000 bytes (2.0 GB)"},
      {{MemoryLimitKind::controlGroup, 4e9, 1e9, 3e9}, true, "control group (cgroup) is 4000000000 bytes"},
      {{MemoryLimitKind::addressSpace, 3072000000.0, 1e8, 2972000000.0}, true,
       "address-space limit (RLIMIT_AS, set by ulimit -v) is 3072000000 bytes"},
      {{MemoryLimitKind::physicalMemory, needed, 0, needed}, false, ""},  // exactly fits
      {{MemoryLimitKind::none, 0, 0, 0}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limitWords);
    Refusal refusal{};
    ASSERT_EQ(assignmentStorageRefused(20000, 20000, c.limit, refusal), c.refused);
    if (!c.refused) continue;
    EXPECT_STREQ(refusal.identifier, "optimalAssignment:notEnoughMemory");
    EXPECT_EQ(refusal.fault, Fault::notEnoughMemory);
    EXPECT_TRUE(contains(refusal.message, "Solving the 20000 by 20000 cost matrix needs"))
        << refusal.message;
    // The cast to a whole number keeps std::to_string from adding the six decimals it writes for a
    // double.
    EXPECT_TRUE(contains(refusal.message, std::to_string(static_cast<long long>(needed)) + " bytes"))
        << refusal.message;
    EXPECT_TRUE(contains(refusal.message, c.limitWords)) << refusal.message;
  }
  // An empty matrix obtains nothing, whatever the limit.
  Refusal refusal{};
  EXPECT_FALSE(assignmentStorageRefused(0, 1u << 30, MemoryLimit{MemoryLimitKind::physicalMemory, 0, 0, 0}, refusal));
}

TEST(OptimalAssignmentChecks, StorageTheHostObtainsCountsToo) {
  const double needed = callStorageBytes(10, 20000);
  // Nothing is to spare, so any further byte the host needs must tip the call into refusal.
  const MemoryLimit exactlyEnough{MemoryLimitKind::physicalMemory, needed, 0, needed};
  Refusal refusal{};
  EXPECT_FALSE(assignmentStorageRefused(10, 20000, exactlyEnough, refusal, 0.0));
  // The host's 1600000 bytes are 10 * 20000 * 8, one double per cell, and the message must give
  // the sum of both needs.
  ASSERT_TRUE(assignmentStorageRefused(10, 20000, exactlyEnough, refusal, 1600000.0));
  EXPECT_TRUE(contains(refusal.message, std::to_string(static_cast<long long>(needed + 1600000.0)) + " bytes"))
      << refusal.message;
  // An empty call copies nothing either.
  Refusal empty{};
  // With no rows, even 1e12 bytes for the host against a limit of 0 must not cause a refusal.
  EXPECT_FALSE(assignmentStorageRefused(0, 5, MemoryLimit{MemoryLimitKind::physicalMemory, 0, 0, 0}, empty, 1e12));
}

}  // namespace
