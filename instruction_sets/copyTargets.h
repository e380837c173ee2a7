#pragma once

// What a copy of a core's vector loops is compiled with, and how a call
// reaches the copy it takes.
//
// A copy is a translation unit of its own that instantiates the core's loops,
// written once as templates over a lane count (lanes.h), inside functions
// that carry its instruction set's target attribute; everything those
// functions run is inlined into them (COPY_INLINE), so that each copy is
// compiled for its own instruction set and no function compiled for one
// copy is ever shared with another.  The copies' entry points live in one
// namespace per copy, <prefix>Avx512, <prefix>Avx2 and <prefix>Plain, and
// INSTRUCTION_SET_COPY names the one for a given instruction set.
//
// A lambda in a loop is a function of its own and takes no target from the
// function it is written in: unless it is inlined (COPY_LAMBDA), GCC may
// compile it apart for the build's own target, SSE2 on x86-64, and the
// copy then calls SSE2 code in its inner loops (the test
// SolverCopies.compiledForTheirTargets looks for such functions).

#include "instructionSets.h"

#if defined(__GNUC__) && defined(__x86_64__)
#define INSTRUCTION_SETS_X86 1
#define TARGET_AVX512 __attribute__((target("avx512f,avx512vl,avx512bw,avx512dq")))
#define TARGET_AVX2 __attribute__((target("avx2")))
#else
#define INSTRUCTION_SETS_X86 0
#endif
// The plain copy is compiled for the build's own target.
#define TARGET_PLAIN

#define COPY_INLINE [[gnu::always_inline]] inline
#define COPY_LAMBDA __attribute__((always_inline))

// The entry point `entry` of the copy for isa, among those in the namespaces
// prefix##Avx512, prefix##Avx2 and prefix##Plain; only the plain one exists
// where the build holds no x86-64 copies.
#if INSTRUCTION_SETS_X86
#define INSTRUCTION_SET_COPY(isa, prefix, entry)           \
  ((isa) == InstructionSet::avx512 ? prefix##Avx512::entry \
   : (isa) == InstructionSet::avx2 ? prefix##Avx2::entry   \
                                   : prefix##Plain::entry)
#else
#define INSTRUCTION_SET_COPY(isa, prefix, entry) (prefix##Plain::entry)
#endif

// Vectors never cross a call between differently compiled functions: the
// warning that passing them would depend on the instruction set does not
// apply.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
