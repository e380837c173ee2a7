// Prints the widest copy of the vector loops this processor runs, by the
// same probe the modules use; run once at configure time.
#include <cstdio>

#include "instructionSets.h"

int main() {
  std::printf("%s", instructionSetName(bestInstructionSet()));
  return 0;
}
