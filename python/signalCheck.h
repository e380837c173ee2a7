// Ctrl-C in a long call: the cores offer to stop between two steps of their
// method (stopRequest.h), and the binding answers by looking for a signal
// that Python has to handle.
//
// Looking takes the GIL, which the call released, so it is done at most
// every signalLookInterval of time (read from the steady clock at the
// cores' offers, which come every few microseconds of work), and only when
// the call runs in the main thread, the one Python runs signal handlers in
// (asked at the first look).  There PyErr_CheckSignals runs the handlers;
// one that raises (SIGINT's raises KeyboardInterrupt) stops the call, and
// the exception it raised is the call's.  So does an exception raised while
// asking for the main thread: Python code may run a handler too.
#pragma once

#include <chrono>

#include "stopRequest.h"

inline constexpr std::chrono::milliseconds signalLookInterval{2};

struct SignalCheck {
  std::chrono::steady_clock::time_point nextLook;  // the first offer looks
  int inMainThread;                                // -1 until the first look
};

// The StopRequest that looks as above; `check` must outlive the call.
StopRequest stopOnSignal(SignalCheck& check);
