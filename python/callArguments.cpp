#include "callArguments.h"

#include <string>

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
    const std::string keyword = py::str(item.first);
    int slot = 0;
    while (slot < names.count && keyword != names.names[slot]) ++slot;
    if (slot == names.count)
      return unknownKeywordRefused(command, function, keyword.c_str(), names.listed, refusal);
    if (arguments.values[slot]) return repeatedArgumentRefused(command, function, names.names[slot], refusal);
    arguments.values[slot] = item.second;
    ++arguments.given;
  }
  return false;
}
