/*
 * Tests plain numbers about a call and, at the first one that fails, fills the caller's Refusal
 * and returns true; a false return leaves the record untouched. The three checks share no state
 * but rely on their order: the storage estimate is only made for sizes the matrix check has
 * already bounded.
 */
#include "optimalAssignmentChecks.h"

#include "callStorage.h"

namespace {

constexpr uint64_t int32Limit = uint64_t{1} << 31;  // rows, columns and elements stay below this

// Variadic arguments are not converted to match the format, and uint64_t is unsigned long on some
// platforms, so %llu needs this exact type.
unsigned long long printable(uint64_t value) { return static_cast<unsigned long long>(value); }

}  // namespace

bool optimalAssignmentCallRefused(int64_t inputs, int64_t outputs, Refusal& refusal) {
  if (inputs < 1)
    return refuse(refusal, Fault::wrongKind, "optimalAssignment:notEnoughInputs",
                  "optimalAssignment expects 1 input (the cost matrix), but was given none.");
  if (inputs > 1)
    return refuse(refusal, Fault::wrongKind, "optimalAssignment:tooManyInputs",
                  "optimalAssignment expects 1 input (the cost matrix), but was given %lld.",
                  static_cast<long long>(inputs));
  if (outputs > 2)
    return refuse(refusal, Fault::wrongKind, "optimalAssignment:tooManyOutputs",
                  "optimalAssignment gives at most 2 outputs (assignment, totalCost), but %lld were requested.",
                  static_cast<long long>(outputs));
  return false;
}

// The kind is tested first because facts.kind holds words only when isRealDouble is false. An
// empty matrix passes, but 46341 by 46341 is refused: its 2147488281 elements exceed 2^31 =
// 2147483648.
bool costMatrixRefused(const CostMatrixFacts& facts, const char* expectedKind, Refusal& refusal) {
  if (!facts.isRealDouble)
    return refuse(refusal, Fault::wrongKind, "optimalAssignment:notRealDouble",
                  "The cost matrix must be %s, but is %s.", expectedKind, facts.kind);
  if (facts.dimensionCount != 2)
    return refuse(refusal, Fault::wrongShapeOrValue, "optimalAssignment:notMatrix",
                  "The cost matrix must have 2 dimensions, but has %llu.", printable(facts.dimensionCount));
  // Each factor is below 2^31 before the product is formed, so it cannot wrap.
  if (facts.rows >= int32Limit || facts.columns >= int32Limit || facts.rows * facts.columns >= int32Limit)
    return refuse(refusal, Fault::wrongShapeOrValue, "optimalAssignment:tooLarge",
                  "The cost matrix is %llu by %llu; fewer than 2^31 rows, columns and elements are supported.",
                  printable(facts.rows), printable(facts.columns));
  return false;
}

bool assignmentStorageRefused(uint64_t rows, uint64_t columns, const MemoryLimit& limit, Refusal& refusal,
                              double hostBytes, CostOrder order) {
  // For 1000 by 1000 in column-major order this is 40000 + 1000000 + 8000000 + 8000000 = 17040000
  // bytes.
  const double commandBytes = callStorageBytes(rows, columns, order);
  // Tested before hostBytes is added, so a host's own storage cannot get an empty matrix refused.
  if (commandBytes == 0.0) return false;  // nothing is solved, and nothing copied
  const double needed = commandBytes + hostBytes;
  if (!exceedsMemoryLimit(needed, limit)) return false;
  char limitText[320];
  describeMemoryLimit(limit, limitText, sizeof limitText);
  return refuse(refusal, Fault::notEnoughMemory, "optimalAssignment:notEnoughMemory",
                "Solving the %llu by %llu cost matrix needs %.0f bytes (%.1f GB) of storage, but %s.",
                printable(rows), printable(columns), needed, needed / 1e9, limitText);
}
