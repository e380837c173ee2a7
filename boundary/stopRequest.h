// A way for the caller of a long computation to ask it to stop.
//
// The cores offer to stop only at points where stopping cannot change a
// result they return, since no result is returned then: between two
// searches of the solver, between two rows of a band of the error block.
// They offer after about stopOfferWork units of work (one unit about one
// cost or frame row read) since the last offer, counted from the sizes they
// work on, and
// call the caller's function there; what the function does (read a clock,
// look for a signal) is the caller's affair, but it must not touch what the
// computation reads or writes.  A caller that passes no function (the
// MATLAB and Octave entries) is never asked, and the computation runs as it
// would without this.
#pragma once

#include <cstdint>
#include <exception>

struct StopRequest {
  bool (*requested)(void* context);  // null: never asked; true: stop
  void* context;
};

// Work between two offers: a few microseconds of the fastest work, so that
// a function that reads a clock can answer within a millisecond or so.
inline constexpr int64_t stopOfferWork = int64_t{1} << 14;

// What a core throws when the function answered yes.  Everything the
// computation obtained is released as it leaves; outputs it was writing hold
// nothing to be used.
struct ComputationStopped : std::exception {
  const char* what() const noexcept override { return "the computation was asked to stop"; }
};

// Adds `work` units to the count since the last offer, and offers when it
// has reached stopOfferWork.
inline void offerToStop(const StopRequest& stop, int64_t& workSinceOffer, int64_t work) {
  if (stop.requested == nullptr) return;
  workSinceOffer += work;
  if (workSinceOffer < stopOfferWork) return;
  workSinceOffer = 0;
  if (stop.requested(stop.context)) throw ComputationStopped();
}
