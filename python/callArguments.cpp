#include "callArguments.h"

#include "pythonChecks.h"

namespace py = pybind11;

bool callArgumentsRefused(const py::args& positional, const py::kwargs& keywords, const char* command,
                          const char* function, const ArgumentNames& names, CallArguments& arguments,
                          Refusal& refusal) {
  arguments = CallArguments{};
  const auto byPosition = static_cast<int64_t>(positional.size());
  for (int slot = 0; slot < names.count && slot < byPosition; ++slot) arguments.values[slot] = positional[slot];
  arguments.given = byPosition;
  for (const auto& item : keywords) {
    // Compared without converting the name: a name need not be valid UTF-8
    // (a lone surrogate is a str, but has no UTF-8 form).
    PyObject* keyword = item.first.ptr();
    int slot = 0;
    while (slot < names.count && PyUnicode_CompareWithASCIIString(keyword, names.names[slot]) != 0) ++slot;
    if (slot == names.count) {
      // For the message, what UTF-8 cannot hold is written as Python escapes it.
      const py::bytes text = py::reinterpret_steal<py::bytes>(
          PyUnicode_AsEncodedString(keyword, "utf-8", "backslashreplace"));
      if (!text) throw py::error_already_set();
      return unknownKeywordRefused(command, function, PyBytes_AS_STRING(text.ptr()), names.listed, refusal);
    }
    if (arguments.values[slot]) return repeatedArgumentRefused(command, function, names.names[slot], refusal);
    arguments.values[slot] = item.second;
    ++arguments.given;
  }
  return false;
}
