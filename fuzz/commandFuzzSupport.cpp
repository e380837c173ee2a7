#include "commandFuzzSupport.h"

namespace commandfuzz {

const standin::LoadedModule& module(const char* path) {
  // Never unloaded: the fuzzer's coverage counters live in the module.
  static const standin::LoadedModule* loaded = new standin::LoadedModule(path);
  return *loaded;
}

}  // namespace commandfuzz
