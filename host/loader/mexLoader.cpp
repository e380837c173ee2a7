/*
 * Loads a module in the constructor, keeping its handle open for the object's lifetime because the
 * entry pointer is valid only while the library is mapped. Calls into mexFunction go through
 * callCapturing, which gathers outputs and any exception; call builds on it and rethrows. The free
 * functions make input arrays and read results, with Array owning what they create. Drop a
 * captured exception before its LoadedModule, since its code may live in the module.
 */
#include "mexLoader.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace standin {

namespace {

using VersionExport = void (*)(int32_t*, int32_t*);

// Reading dlerror also clears it, so a second call for the same failure would give "unknown
// error".
std::string lastLoaderError() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}

}  // namespace

LoadedModule::LoadedModule(const std::string& path) {
  dlerror();
  // RTLD_NOW makes an unresolved symbol fail here rather than midway through a call; RTLD_LOCAL
  // keeps the modules' identically named exports apart.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) throw std::runtime_error("cannot load " + path + ": " + lastLoaderError());

  auto version = reinterpret_cast<VersionExport>(dlsym(handle_, "mexfilerequiredapiversion"));
  entry_ = reinterpret_cast<MexEntry>(dlsym(handle_, "mexFunction"));
  if (version == nullptr || entry_ == nullptr) {
    // The destructor does not run when a constructor throws, so each failing path closes the
    // handle itself.
    dlclose(handle_);
    throw std::runtime_error(path + " lacks mexFunction or mexfilerequiredapiversion");
  }
  // Starting from -1 makes an export that writes nothing fail the check.
  int32_t builtByRelease = -1;
  int32_t targetApiVersion = -1;
  version(&builtByRelease, &targetApiVersion);
  if (builtByRelease != 131451 || targetApiVersion != 0) {
    dlclose(handle_);
    throw std::runtime_error(path + " reports interface version " + std::to_string(builtByRelease) + "/" +
                             std::to_string(targetApiVersion) + ", expected 131451/0");
  }
}

LoadedModule::~LoadedModule() {
  if (handle_ != nullptr) dlclose(handle_);
}

CallOutcome LoadedModule::callCapturing(int requestedOutputs, const std::vector<const mxArray*>& inputs) const {
  // Exactly as many slots as the host provides, each on the heap on its own
  // terms, so that a module touching one slot too many is caught by the
  // address checker.
  const size_t slotCount = static_cast<size_t>(std::max(requestedOutputs, 1));
  // The trailing parentheses zero the slots, so an output the module leaves unset is read back as
  // null.
  std::unique_ptr<mxArray*[]> slots(new mxArray*[slotCount]());
  std::unique_ptr<const mxArray*[]> inputSlots(new const mxArray*[inputs.size()]);
  std::copy(inputs.begin(), inputs.end(), inputSlots.get());

  CallOutcome outcome;
  try {
    entry_(requestedOutputs, slots.get(), static_cast<int>(inputs.size()), inputSlots.get());
  } catch (...) {
    // Held rather than passed on, so that outputs stored before the throw still get an owner
    // below.
    outcome.failure = std::current_exception();
  }
  for (size_t k = 0; k < slotCount; ++k) outcome.outputs.emplace_back(slots[k]);
  return outcome;
}

std::vector<Array> LoadedModule::call(int requestedOutputs, const std::vector<const mxArray*>& inputs) const {
  CallOutcome outcome = callCapturing(requestedOutputs, inputs);
  if (outcome.failure) std::rethrow_exception(outcome.failure);
  return std::move(outcome.outputs);
}

Array doubleMatrix(size_t rows, size_t columns, const std::vector<double>& columnMajor) {
  Array array(mxCreateDoubleMatrix(rows, columns, mxREAL));
  if (!columnMajor.empty()) {
    // In column-major order, row 1, column 2 of a 2 by 3 matrix is element 1 + 2 * 2 = 5.
    if (columnMajor.size() != rows * columns) throw std::invalid_argument("doubleMatrix: wrong element count");
    std::copy(columnMajor.begin(), columnMajor.end(), mxGetPr(array.get()));
  }
  return array;
}

Array doubleScalar(double value) { return Array(mxCreateDoubleScalar(value)); }

Array cellArray(std::vector<size_t> dimensions, std::vector<Array> elements) {
  std::vector<mwSize> shape(dimensions.begin(), dimensions.end());
  Array cell(mxCreateCellArray(shape.size(), shape.data()));
  // Checked before the first release, so on a throw the vector still owns all its elements.
  if (elements.size() > mxGetNumberOfElements(cell.get()))
    throw std::invalid_argument("cellArray: more elements than the shape holds");
  for (size_t k = 0; k < elements.size(); ++k) mxSetCell(cell.get(), k, elements[k].release());
  return cell;
}

std::vector<double> values(const mxArray* array) {
  const double* data = mxGetPr(array);
  if (data == nullptr) return {};
  return std::vector<double>(data, data + mxGetNumberOfElements(array));
}

}  // namespace standin
