// A refused call as Python sees it: the exception that the refusal's fault
// names (TypeError for a wrong kind, ValueError for a wrong shape or value,
// MemoryError for storage), with the message "<identifier>: <message>" and
// the identifier also as the exception's attribute `identifier`.
#pragma once

#include "refusal.h"

// Sets the Python error and throws pybind11's error_already_set, which
// pybind11 hands back to Python.  Call with the GIL held.
[[noreturn]] void raiseRefusal(const Refusal& refusal);
