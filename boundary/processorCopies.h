// Which copies of the vector loops a build holds, and which of them this
// processor runs.  Both cores compile their loops once per copy and take the
// best copy the processor runs; this is the one place that says which copies
// exist where.
//
//   x86-64 (GCC or clang): an AVX-512 copy, an AVX2 copy and a plain copy
//     (baseline x86-64), chosen at run time by asking the processor.
//   Every other processor (aarch64 among them): the plain copy only,
//     compiled for the build's own target, with no probe and no flag of
//     another processor.
//
// Every copy gives the same bits, so the choice changes speed only.
#pragma once

#if defined(__GNUC__) && defined(__x86_64__)
#define PROCESSOR_X86_COPIES 1
#define PROCESSOR_TARGET_AVX512 __attribute__((target("avx512f,avx512vl,avx512bw,avx512dq")))
#define PROCESSOR_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define PROCESSOR_X86_COPIES 0
#endif

// Whether this processor runs the AVX-512 copies (AVX-512 F, VL, BW and DQ)
// and the AVX2 copies; false wherever the build holds no x86-64 copies.
bool processorRunsAvx512();
bool processorRunsAvx2();
