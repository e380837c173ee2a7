// Whether the upper halves of the vector registers are in use, as the
// processor tracks it: the tests of both commands read it right after a call
// returns, since a call that leaves them in use slows every later SSE
// instruction of the host (on processors with AVX, until something clears
// them with vzeroupper).
//
// The processor reports which of its state components are not in their
// initial configuration through XGETBV with ECX = 1 (XINUSE), when CPUID leaf
// 0Dh, sub-leaf 1, sets bit 2 of EAX.  Components 2 (YMM_Hi128: bits 128-255
// of ymm0-15) and 6 (ZMM_Hi256: bits 256-511 of zmm0-15) are the ones that
// slow SSE code down.
#pragma once

#include <cstdint>
#include <string>

namespace vectorstate {

inline constexpr uint64_t ymmUpperHalves = uint64_t{1} << 2;
inline constexpr uint64_t zmmUpperHalves = uint64_t{1} << 6;

// Whether this processor reports the components in use; when it does not,
// `why` says what is missing.
bool inUseReported(std::string& why);

// The components in use (XINUSE).  Only where inUseReported.
uint64_t componentsInUse();

// The upper-half components among those in use: ymmUpperHalves and
// zmmUpperHalves, or 0 when both are in their initial state.
inline uint64_t upperHalvesInUse() { return componentsInUse() & (ymmUpperHalves | zmmUpperHalves); }

// For the tests' own check that a dirty state is seen: writes all of ymm0
// (leaving YMM_Hi128 in use) and returns true, or returns false where the
// processor or the system has no AVX.  clearUpperHalves() undoes it.
bool dirtyUpperHalves();
void clearUpperHalves();

// "YMM_Hi128 and ZMM_Hi256" and the like, for a failure's message.
std::string describeUpperHalves(uint64_t components);

}  // namespace vectorstate
