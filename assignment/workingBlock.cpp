#include "workingBlock.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

void releaseBlock(void* block) { ::operator delete(block); }
void releaseHugePageBlock(void* block) { ::operator delete(block, std::align_val_t{hugePageBytes}); }

// Only whole huge pages inside the block are advised: the advice applies to
// the pages of the range given, and a huge page reaching past the block
// would cover storage that is not the call's.  (A large block starts on a
// huge page, so only its tail is left out.)
void askForHugePages(void* block, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes < hugePagesFromBytes) return;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t from = (start + hugePageBytes - 1) & ~std::uintptr_t{hugePageBytes - 1};
  const std::uintptr_t to = (start + bytes) & ~std::uintptr_t{hugePageBytes - 1};
  // A refusal (no transparent huge pages in this kernel) leaves the pages
  // as they are, which is all the advice could change.
  if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

}  // namespace

WorkingBlock obtainWorkingBlock(std::size_t bytes) {
  if (bytes < hugePagesFromBytes) return WorkingBlock(::operator new(bytes), releaseBlock);
  WorkingBlock block(::operator new(bytes, std::align_val_t{hugePageBytes}), releaseHugePageBlock);
  askForHugePages(block.get(), bytes);
  return block;
}
