/*
 * Probes the running processor's features through the compiler's built-ins.
 */
#include "processorCopies.h"

#if PROCESSOR_X86_COPIES

bool processorRunsAvx512() {
  __builtin_cpu_init();
  // All four must hold, since PROCESSOR_TARGET_AVX512 lets the compiler use each of them.
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
}

bool processorRunsAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

#else

bool processorRunsAvx512() { return false; }
bool processorRunsAvx2() { return false; }

#endif
