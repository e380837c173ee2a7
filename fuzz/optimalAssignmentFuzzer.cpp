// optimalAssignment through the stand-in host with inputs of every kind, shape
// and count: each call is either refused with a clear identifier and message
// (a wrong number of inputs or outputs always, and with its own identifier,
// before any output is created) or returns a 0/1 matrix of the input's shape
// with at most one pair per row and column and the total of the pairs; the
// input is left as it was.
#include <algorithm>
#include <string>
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
  // Further inputs, which the command refuses.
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
  // The numbers of inputs and outputs are checked first, in this order.
  const char* countRefusal = inputs.empty()       ? "optimalAssignment:notEnoughInputs"
                             : inputs.size() > 1 ? "optimalAssignment:tooManyInputs"
                             : requested > 2     ? "optimalAssignment:tooManyOutputs"
                                                 : nullptr;
  std::string identifier;
  if (!commandfuzz::refused(outcome, "optimalAssignment", &identifier)) {
    require(countRefusal == nullptr, "a call with a wrong number of inputs or outputs was not refused");
    checkResult(inputs[0].get(), outcome);
  } else if (countRefusal != nullptr) {
    require(identifier == countRefusal, "a wrong number of inputs or outputs refused for another reason");
  }
  if (countRefusal != nullptr)
    for (const Array& output : outcome.outputs) require(output == nullptr, "an output created by a refused call");
  return 0;
}
