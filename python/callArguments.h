// The arguments of a Python call, by position and by name, put into the
// slots of the command's inputs, so that the command's own check of the
// input count (and MATLAB's order of inputs) applies to either way of
// passing them.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>

#include "refusal.h"

constexpr int mostArguments = 4;

struct CallArguments {
  pybind11::handle values[mostArguments];  // null where the argument was not given
  int64_t given;                            // arguments given, by position (beyond the slots too) or by name
};

// What a function calls its arguments: `names[0..count)`, and the same as
// one comma-separated text for messages.
struct ArgumentNames {
  const char* const* names;
  int count;
  const char* listed;
};

// Fills `arguments` from the positional and keyword arguments of a call of
// `function` (a command of `command`).  Refuses a keyword that names no
// argument, or an argument given twice (unexpectedArgument, pythonChecks.h);
// the count is left to the command's own check.
bool callArgumentsRefused(const pybind11::args& positional, const pybind11::kwargs& keywords, const char* command,
                          const char* function, const ArgumentNames& names, CallArguments& arguments,
                          Refusal& refusal);
