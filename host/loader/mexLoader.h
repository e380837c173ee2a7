// The stand-in host's loader, used by the tests: it loads a built module file
// as a host does (dlopen, dlsym), checks its version export, and calls its
// mexFunction with arrays made by the stand-in array library.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "mex.h"
#include "standin/hostRefusal.h"

namespace standin {

struct ArrayDeleter {
  void operator()(mxArray* array) const { mxDestroyArray(array); }
};
using Array = std::unique_ptr<mxArray, ArrayDeleter>;

using MexEntry = void (*)(int, mxArray*[], int, const mxArray*[]);

// What one call left behind: every output slot (null where the module stored
// nothing) and, if the call did not return normally, what it threw.
struct CallOutcome {
  std::vector<Array> outputs;
  std::exception_ptr failure;
};

class LoadedModule {
 public:
  // Loads the module and checks that it exports mexFunction and a version
  // export writing 131451 and 0; throws std::runtime_error otherwise.
  explicit LoadedModule(const std::string& path);
  ~LoadedModule();
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  // Calls the module as a host does: `requestedOutputs` is passed as nlhs, the
  // module gets max(requestedOutputs, 1) output slots and exactly the inputs
  // given.  Nothing the module throws is caught.
  CallOutcome callCapturing(int requestedOutputs, const std::vector<const mxArray*>& inputs) const;

  // The same, returning the outputs; a refusal propagates as HostRefusal and
  // any other exception as itself, with stored outputs released.
  std::vector<Array> call(int requestedOutputs, const std::vector<const mxArray*>& inputs) const;

 private:
  void* handle_ = nullptr;
  MexEntry entry_ = nullptr;
};

// Convenience constructors for test inputs.
Array doubleMatrix(size_t rows, size_t columns, const std::vector<double>& columnMajor = {});
Array doubleScalar(double value);
Array cellArray(std::vector<size_t> dimensions, std::vector<Array> elements);  // takes ownership
std::vector<double> values(const mxArray* array);                               // a double array's elements

}  // namespace standin
