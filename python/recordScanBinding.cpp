/*
 * Checks the arguments, scans the bytes with the GIL released and returns the results as NumPy
 * arrays that take over the scanner's vectors without copying the numbers.
 */
#include "recordScanBinding.h"

#include <pybind11/numpy.h>

#include <memory>
#include <string>
#include <utility>

#include "scanRecords.h"
#include "signalCheck.h"

namespace py = pybind11;

namespace {

// A NumPy array over the storage of `numbers`, which it then owns.
template <typename T>
py::array arrayOwning(std::vector<T>&& numbers, std::vector<py::ssize_t> shape) {
  // The vector moves to the heap so that its storage outlives this call. The unique_ptr frees it
  // if making the capsule throws, and lets go only once the capsule owns it, so it is deleted
  // exactly once.
  auto owned = std::make_unique<std::vector<T>>(std::move(numbers));
  T* data = owned->data();
  const py::capsule owner(owned.get(), [](void* storage) { delete static_cast<std::vector<T>*>(storage); });
  owned.release();
  // Passing owner as the base makes pybind11 wrap the data; without a base it would copy them.
  return py::array_t<T>(std::move(shape), data, owner);
}

}  // namespace

py::tuple scanRecordsCall(const py::bytes& data, py::ssize_t offset, int64_t fieldCount,
                          const std::vector<int64_t>& read, bool onlyReadFields) {
  char* bytes = nullptr;
  py::ssize_t size = 0;
  if (PyBytes_AsStringAndSize(data.ptr(), &bytes, &size) != 0) throw py::error_already_set();
  // An offset equal to the size passes and leaves zero bytes to scan; the check also keeps size -
  // offset from going negative before its cast to size_t.
  if (offset < 0 || offset > size)
    throw py::value_error("_scan_records: offset " + std::to_string(offset) + " is outside the " +
                          std::to_string(size) + " bytes given");
  if (fieldCount < 1 || read.empty())
    throw py::value_error("_scan_records: a record must hold a field and at least one must be read");
  for (const int64_t field : read)
    if (field < 0 || field >= fieldCount)
      throw py::value_error("_scan_records: field " + std::to_string(field) + " is not one of the " +
                            std::to_string(fieldCount) + " fields of a record");
  const RecordFields fields{fieldCount, read, onlyReadFields};
  ScannedRecords scanned;
  SignalCheck signals{};
  // The stop request points at signals, which must therefore outlive the scan.
  const StopRequest stop = stopOnSignal(signals);
  try {
    // `data` is immutable and held by the caller for the call.
    py::gil_scoped_release released;
    scanRecords(bytes + offset, static_cast<size_t>(size - offset), fields, stop, scanned);
  } catch (const ComputationStopped&) {
    // Unwinding has already destroyed released, so the GIL is held again here.
    throw py::error_already_set();  // what the signal's handler raised
  }
  // Counted before the vectors are moved from, as both shapes need it.
  const auto records = static_cast<py::ssize_t>(scanned.lines.size());
  const auto columns = static_cast<py::ssize_t>(read.size());
  py::array values = arrayOwning(std::move(scanned.values), {records, columns});
  py::array lines = arrayOwning(std::move(scanned.lines), {records});
  // The scanner counts from the first byte it was given: with offset 100, its 20 becomes 120.
  const auto refusedOffset =
      scanned.refusedLine < 0 ? py::ssize_t{-1} : offset + static_cast<py::ssize_t>(scanned.refusedOffset);
  return py::make_tuple(values, lines, scanned.refusedLine, refusedOffset);
}
