/*
 * Loads a command's module once, calls it, and compares each input's contents before and after, so
 * that a command that writes to its inputs is caught.
 */
#include "commandFuzzSupport.h"

#include "hostArrays.h"

namespace commandfuzz {

// One process serves one module: the first path loads it, and later paths are ignored.
const standin::LoadedModule& module(const char* path) {
  // Never unloaded: the fuzzer's coverage counters live in the module.
  static const standin::LoadedModule* loaded = new standin::LoadedModule(path);
  return *loaded;
}

standin::CallOutcome callLeavingInputsUnchanged(const char* path, int requested,
                                                const std::vector<standin::Array>& inputs) {
  std::vector<const mxArray*> pointers;
  std::vector<std::vector<double>> before;
  for (const standin::Array& input : inputs) {
    pointers.push_back(input.get());
    before.push_back(hostarrays::contents(input.get()));
  }
  standin::CallOutcome outcome = module(path).callCapturing(requested, pointers);
  for (size_t k = 0; k < inputs.size(); ++k) {
    const std::vector<double> after = hostarrays::contents(inputs[k].get());
    // Compared first, since the loop below indexes the earlier copy up to the new size.
    fuzzvalues::require(after.size() == before[k].size(), "an input changed");
    for (size_t e = 0; e < after.size(); ++e)
      fuzzvalues::require(fuzzvalues::sameDouble(after[e], before[k][e]), "an input changed");
  }
  return outcome;
}

}  // namespace commandfuzz
