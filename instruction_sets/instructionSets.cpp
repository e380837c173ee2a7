/*
 * Probes the processor for the copies it can execute. The best choice and the list both rest on
 * instructionSetRuns and try the widest first, so the list's first entry equals
 * bestInstructionSet.
 */
#include "instructionSets.h"

#include "copyTargets.h"

bool instructionSetRuns(InstructionSet isa) {
#if INSTRUCTION_SETS_X86
  __builtin_cpu_init();
  switch (isa) {
    case InstructionSet::avx512:
      // All four features are required because TARGET_AVX512 lets the compiler use any of them: a
      // processor with avx512f alone gets false here, and bestInstructionSet goes on to try avx2.
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
    case InstructionSet::avx2:
      return __builtin_cpu_supports("avx2");
    case InstructionSet::plain:
      return true;
  }
  return false;
#else
  return isa == InstructionSet::plain;
#endif
}

InstructionSet bestInstructionSet() {
  if (instructionSetRuns(InstructionSet::avx512)) return InstructionSet::avx512;
  if (instructionSetRuns(InstructionSet::avx2)) return InstructionSet::avx2;
  return InstructionSet::plain;
}

std::vector<InstructionSet> instructionSetsThatRunHere() {
  std::vector<InstructionSet> copies;
  for (const InstructionSet isa : {InstructionSet::avx512, InstructionSet::avx2, InstructionSet::plain})
    if (instructionSetRuns(isa)) copies.push_back(isa);
  return copies;
}

const char* instructionSetName(InstructionSet isa) {
  switch (isa) {
    case InstructionSet::avx512:
      return "avx512";
    case InstructionSet::avx2:
      return "avx2";
    case InstructionSet::plain:
      break;
  }
  return "plain";
}
