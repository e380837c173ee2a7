#pragma once

// The copies of the cores' vector loops: which ones a build holds, which of
// them this processor runs, and the one a call takes.  Both cores (the
// solver and the trackPairErrors frame loop) compile their loops once per
// copy, each copy in a translation unit of its own (copyTargets.h), and
// every copy gives the same bits: the choice changes speed only.
//
//   x86-64 (GCC or clang): avx512 (AVX-512 F, VL, BW and DQ), avx2, and
//     plain (baseline x86-64), chosen at run time by asking the processor;
//   every other processor: plain only, compiled for the build's own target,
//     with no probe and no flag of another processor.

#include <vector>

enum class InstructionSet { avx512, avx2, plain };

// Whether this build holds the copy and this processor runs it; plain always.
bool instructionSetRuns(InstructionSet isa);

// The copy calls take here: the widest one the processor runs.
InstructionSet bestInstructionSet();

// Every copy this processor runs, the best first.
std::vector<InstructionSet> instructionSetsThatRunHere();

// "avx512", "avx2" or "plain".
const char* instructionSetName(InstructionSet isa);
