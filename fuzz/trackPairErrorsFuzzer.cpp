// trackPairErrors through the stand-in host with inputs of every kind, shape
// and count: each call is either refused with a clear identifier and message
// (a wrong number of inputs or outputs always, and with its own identifier,
// before any output is created) or returns blocks of the right shape whose
// counts are whole, within the row counts and consistent; the inputs are left
// as they were.
#include <cmath>
#include <string>
#include <vector>

#include "commandFuzzSupport.h"
#include "hostArrays.h"

namespace {

using fuzzvalues::isWhole;
using fuzzvalues::require;
using standin::Array;

std::vector<Array> inputsFrom(FuzzedDataProvider& data) {
  std::vector<Array> inputs;
  // Mostly the command's own four inputs, any of which may be replaced by an
  // array of another kind; sometimes any number of anything.
  if (data.ConsumeIntegralInRange<int>(0, 7) != 0) {
    inputs.push_back(hostarrays::trajectoryList(data));
    inputs.push_back(hostarrays::trajectoryList(data));
    inputs.push_back(Array(mxCreateDoubleScalar(fuzzvalues::anyDouble(data))));
    inputs.push_back(Array(mxCreateDoubleScalar(data.ConsumeBool() ? 1.0 : 0.0)));
    const int replaced = data.ConsumeIntegralInRange<int>(0, 8);
    if (replaced < 4) inputs[static_cast<size_t>(replaced)] = hostarrays::anyArray(data);
    if (data.ConsumeIntegralInRange<int>(0, 9) == 0) inputs.push_back(hostarrays::anyArray(data));
  } else {
    const int count = data.ConsumeIntegralInRange<int>(0, 5);
    for (int k = 0; k < count; ++k) inputs.push_back(hostarrays::anyArray(data));
  }
  return inputs;
}

// Row count of element k of a list that the call accepted.
double rowsOf(const mxArray* list, size_t k) {
  return static_cast<double>(mxGetDimensions(mxGetCell(list, k))[0]);
}

void checkResult(const std::vector<Array>& inputs, const standin::CallOutcome& outcome) {
  const size_t countA = mxGetNumberOfElements(inputs[0].get());
  const size_t countB = mxGetNumberOfElements(inputs[1].get());
  std::vector<std::vector<double>> blocks;
  for (size_t slot = 0; slot < outcome.outputs.size(); ++slot) {
    const mxArray* output = outcome.outputs[slot].get();
    if (slot >= 3) {
      require(output == nullptr, "an output stored beyond the third");
      continue;
    }
    require(output != nullptr, "an output slot left empty");
    require(mxIsDouble(output) && !mxIsComplex(output) && !mxIsSparse(output), "an output not real double");
    require(mxGetNumberOfDimensions(output) == 2 && mxGetM(output) == countA && mxGetN(output) == countB,
            "an output not countA by countB");
    blocks.push_back(standin::values(output));
    for (double v : blocks.back()) require(isWhole(v) && v >= 0.0, "a count that is not whole");
  }
  for (size_t a = 0; a < countA; ++a)
    for (size_t b = 0; b < countB; ++b) {
      const size_t p = a + b * countA;
      if (blocks.size() >= 2) require(blocks[1][p] <= rowsOf(inputs[1].get(), b), "missesB beyond the rows of B");
      if (blocks.size() >= 3) {
        require(blocks[2][p] <= rowsOf(inputs[0].get(), a), "missesA beyond the rows of A");
        require(blocks[0][p] == blocks[1][p] + blocks[2][p], "pairCost is not missesB + missesA");
      }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  commandfuzz::module(TRACK_PAIR_ERRORS_MODULE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  const int requested = data.ConsumeIntegralInRange<int>(-1, 4);
  const std::vector<Array> inputs = inputsFrom(data);
  const standin::CallOutcome outcome =
      commandfuzz::callLeavingInputsUnchanged(TRACK_PAIR_ERRORS_MODULE, requested, inputs);
  // The numbers of inputs and outputs are checked first, in this order.
  const char* countRefusal = inputs.size() < 4   ? "trackPairErrors:notEnoughInputs"
                             : inputs.size() > 4 ? "trackPairErrors:tooManyInputs"
                             : requested > 3     ? "trackPairErrors:tooManyOutputs"
                                                 : nullptr;
  std::string identifier;
  if (!commandfuzz::refused(outcome, "trackPairErrors", &identifier)) {
    require(countRefusal == nullptr, "a call with a wrong number of inputs or outputs was not refused");
    checkResult(inputs, outcome);
  } else if (countRefusal != nullptr) {
    require(identifier == countRefusal, "a wrong number of inputs or outputs refused for another reason");
  }
  if (countRefusal != nullptr)
    for (const Array& output : outcome.outputs) require(output == nullptr, "an output created by a refused call");
  return 0;
}
