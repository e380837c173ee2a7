// optimalAssignment through the stand-in host with inputs of every kind, shape
// and count: each call is either refused with a clear identifier and message
// or returns a 0/1 matrix of the input's shape with at most one pair per row
// and column and the total of the pairs; the input is left as it was.
#include <algorithm>
#include <vector>

#include "commandFuzzSupport.h"
#include "hostArrays.h"

namespace {

using fuzzvalues::require;
using fuzzvalues::sameDouble;
using standin::Array;

constexpr double paddingCost = 100000000.0;

std::vector<Array> inputsFrom(FuzzedDataProvider& data) {
  std::vector<Array> inputs;
  const int kind = data.ConsumeIntegralInRange<int>(0, 7);
  if (kind < 5) {
    inputs.push_back(hostarrays::doubleMatrix(data));
  } else if (kind < 7) {
    inputs.push_back(hostarrays::anyArray(data));
  }
  // Further inputs are not used.
  const int further = data.ConsumeIntegralInRange<int>(0, 7) == 0 ? data.ConsumeIntegralInRange<int>(1, 2) : 0;
  for (int k = 0; k < further; ++k) inputs.push_back(hostarrays::anyArray(data));
  return inputs;
}

void checkResult(const mxArray* input, const standin::CallOutcome& outcome) {
  const size_t rows = mxGetM(input);
  const size_t columns = mxGetN(input);
  require(mxIsDouble(input) && !mxIsComplex(input) && !mxIsSparse(input), "an input not real double was accepted");
  const std::vector<double> cost = standin::values(input);

  for (size_t slot = 2; slot < outcome.outputs.size(); ++slot)
    require(outcome.outputs[slot] == nullptr, "an output stored beyond the second");
  const mxArray* assignment = outcome.outputs[0].get();
  require(assignment != nullptr, "no assignment matrix");
  require(mxIsDouble(assignment) && !mxIsComplex(assignment) && mxGetNumberOfDimensions(assignment) == 2 &&
              mxGetM(assignment) == rows && mxGetN(assignment) == columns,
          "assignment matrix not of the input's shape");
  const std::vector<double> ones = standin::values(assignment);

  std::vector<int> perRow(rows, 0);
  std::vector<int> perColumn(columns, 0);
  size_t pairs = 0;
  bool paddingCostInside = false;
  double total = 0.0;
  for (size_t i = 0; i < rows; ++i)
    for (size_t j = 0; j < columns; ++j) {
      const size_t p = i + j * rows;
      paddingCostInside = paddingCostInside || cost[p] == paddingCost;
      require(ones[p] == 0.0 || ones[p] == 1.0, "assignment entry neither 0 nor 1");
      if (ones[p] == 0.0) continue;
      require(!(cost[p] == paddingCost), "a pair at the padding cost was reported");
      ++perRow[i];
      ++perColumn[j];
      ++pairs;
      total += cost[p];
    }
  for (int c : perRow) require(c <= 1, "a row with two pairs");
  for (int c : perColumn) require(c <= 1, "a column with two pairs");
  if (!paddingCostInside) require(pairs == std::min(rows, columns), "fewer pairs than the shorter side");

  if (outcome.outputs.size() >= 2) {
    const mxArray* totalCost = outcome.outputs[1].get();
    require(totalCost != nullptr, "no total");
    require(mxIsDouble(totalCost) && mxGetM(totalCost) == 1 && mxGetN(totalCost) == 1, "total not 1 by 1");
    require(sameDouble(standin::values(totalCost)[0], total), "total is not the sum of the reported costs");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  commandfuzz::module(OPTIMAL_ASSIGNMENT_MODULE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  const int requested = data.ConsumeIntegralInRange<int>(-1, 3);
  const std::vector<Array> inputs = inputsFrom(data);
  const standin::CallOutcome outcome =
      commandfuzz::callLeavingInputsUnchanged(OPTIMAL_ASSIGNMENT_MODULE, requested, inputs);
  if (!commandfuzz::refused(outcome, "optimalAssignment")) {
    require(!inputs.empty(), "a call without input was not refused");
    checkResult(inputs[0].get(), outcome);
  }
  return 0;
}
