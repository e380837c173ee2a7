#include "signalCheck.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace {

// 1 in Python's main thread, 0 elsewhere, -1 with a Python error set: the
// Python code that answers can itself run a signal's handler, whose
// exception is then the call's.
int inMainThread() {
  try {
    const py::module_ threading = py::module_::import("threading");
    const py::object main = threading.attr("main_thread")();
    const py::object ident = main.attr("ident");
    return ident.equal(threading.attr("get_ident")()) ? 1 : 0;
  } catch (py::error_already_set& error) {
    error.restore();
    return -1;
  }
}

bool signalRaised(void* context) {
  SignalCheck& check = *static_cast<SignalCheck*>(context);
  if (check.inMainThread == 0) return false;
  const auto now = std::chrono::steady_clock::now();
  if (now < check.nextLook) return false;
  check.nextLook = now + signalLookInterval;
  const py::gil_scoped_acquire held;
  if (check.inMainThread < 0) {
    const int main = inMainThread();
    if (main < 0) return true;
    check.inMainThread = main;
    if (main == 0) return false;
  }
  // On -1 the handler's exception is set, for the call to raise.
  return PyErr_CheckSignals() != 0;
}

}  // namespace

StopRequest stopOnSignal(SignalCheck& check) {
  check = SignalCheck{std::chrono::steady_clock::time_point{}, -1};
  return StopRequest{signalRaised, &check};
}
