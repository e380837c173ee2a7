// A replacement of the global allocation functions for the robustness tests:
// while a watch is open it counts the allocation requests made from the
// watched code, refuses the k-th of them with std::bad_alloc as a machine
// out of memory would, and keeps track of every block handed out so that a
// test can tell whether all of them came back.
//
// The test program that loads a module exports these functions (it is linked
// with ENABLE_EXPORTS), so the module binds its operator new and delete to
// them as it would bind to the host's.
#pragma once

#include <cstddef>

namespace failingallocator {

struct Tally {
  long requests = 0;     // allocation requests from the watched code
  long obtained = 0;     // blocks handed to it
  long outstanding = 0;  // of those, blocks not given back yet
  bool overflow = false; // more blocks outstanding than the tally can track
};

// Starts a watch.  With `watchedObject` null every request counts; otherwise
// only requests made from code inside the loaded object (executable or shared
// library) that contains that address.  `refuseRequest` is the number, from
// 1, of the request to refuse; 0 refuses none.
void startWatch(const void* watchedObject, long refuseRequest);

// Stops counting requests (releases of watched blocks are still recorded, so a
// block the watched code hands over and that is released later comes off the
// tally then) and returns the tally so far.
Tally stopWatch();

// The tally as it stands, while watching or after.
Tally tally();

}  // namespace failingallocator
