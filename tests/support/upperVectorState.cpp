/*
 * Reads through CPUID and XGETBV which vector register state the processor holds in use, and can
 * set or clear the upper halves. inUseReported has to succeed before componentsInUse is called,
 * which makes no check of its own. On other architectures the queries report nothing and the
 * clearing does nothing.
 */
#include "upperVectorState.h"

// Compiled for the baseline instruction set only: nothing here touches the
// upper halves it reads.

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace vectorstate {

bool inUseReported(std::string& why) {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // Leaves above the highest supported one return no meaningful data, so the limit is checked
  // before leaf 0Dh is read.
  if (__get_cpuid_max(0, nullptr) < 0x0d) {
    why = "the processor has no CPUID leaf 0Dh (state components)";
    return false;
  }
  __cpuid(1, eax, ebx, ecx, edx);
  // XGETBV raises an invalid-opcode fault while this bit is clear.
  if ((ecx & bit_OSXSAVE) == 0) {
    why = "the system has not enabled XSAVE (CPUID.1:ECX.OSXSAVE is clear), so XGETBV cannot be used";
    return false;
  }
  __cpuid_count(0x0d, 1, eax, ebx, ecx, edx);
  if ((eax & (1u << 2)) == 0) {
    why = "the processor does not report the state components in use (CPUID.(EAX=0Dh,ECX=1):EAX bit 2 is clear)";
    return false;
  }
  return true;
#else
  why = "not an x86 processor: there is no XGETBV to read the state components in use";
  return false;
#endif
}

uint64_t componentsInUse() {
#if defined(__x86_64__) || defined(__i386__)
  uint32_t low = 0, high = 0;
  // The 64-bit result arrives split, with its high half in EDX and its low half in EAX.
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
  return (uint64_t{high} << 32) | low;
#else
  return 0;
#endif
}

#if defined(__x86_64__) || defined(__i386__)
namespace {

// AVX instructions run: the processor has them and the system saves the SSE
// and AVX state (XCR0 bits 1 and 2).
bool avxRuns() {
  std::string why;
  // This also establishes OSXSAVE, which the xgetbv below depends on.
  if (!inUseReported(why)) return false;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  __cpuid(1, eax, ebx, ecx, edx);
  if ((ecx & bit_AVX) == 0) return false;
  uint32_t low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  // Both bits are needed: a low word of 7 passes, while 3 has SSE state only and fails.
  return (low & 6u) == 6u;
}

}  // namespace
#endif

bool dirtyUpperHalves() {
#if defined(__x86_64__) || defined(__i386__)
  if (!avxRuns()) return false;
  __asm__ volatile("vpcmpeqd %%ymm0, %%ymm0, %%ymm0" ::: "xmm0");
  return true;
#else
  return false;
#endif
}

void clearUpperHalves() {
#if defined(__x86_64__) || defined(__i386__)
  if (avxRuns()) __asm__ volatile("vzeroupper" ::: "xmm0");
#endif
}

// Bits other than 2 and 6 are ignored: 0x44 names both components, 0x40 only the second, and 0x3
// gives "none".
std::string describeUpperHalves(uint64_t components) {
  std::string text;
  if (components & ymmUpperHalves) text = "YMM_Hi128 (component 2)";
  if (components & zmmUpperHalves) text += std::string(text.empty() ? "" : " and ") + "ZMM_Hi256 (component 6)";
  return text.empty() ? "none" : text;
}

}  // namespace vectorstate
