/*
 * Replaces the program's global new and delete so that a chosen request can be refused and
 * unreturned blocks counted. All forms of operator new pass their caller's return address to one
 * function, which decides whether the request counts, refuses it or obtains the block, and notes
 * its address in a shared record; all forms of operator delete strike the address off again.
 * startWatch clears that record and begins counting, stopWatch ends the counting, but releases go
 * on updating the tally until the next startWatch.
 */
#include "failingAllocator.h"

#include <dlfcn.h>

#include <stdlib.h>

#include <cstdlib>
#include <new>

namespace failingallocator {
namespace {

// The table has a fixed size of 16384 entries, so that recording a block never calls the allocator
// it serves.
constexpr long trackedLimit = 1 << 14;

// The one piece of mutable state of the tests: the allocator is global by
// nature.  It is touched only from the test's own thread.
struct Watch {
  bool counting = false;
  const void* watchedBase = nullptr;  // null: every caller counts
  long refuseRequest = 0;
  Tally tally;
  void* blocks[trackedLimit] = {};    // outstanding blocks of the watched code
};
// Constant-initialised, so operator new already works when other static initialisers call it.
Watch watch;

// Compares load addresses: a request counts if the calling instruction lies in the watched object.
// One made inside another library on that object's behalf does not, and neither does an address
// dladdr cannot place.
bool fromWatchedCode(const void* caller) {
  if (watch.watchedBase == nullptr) return true;
  Dl_info info;
  return dladdr(caller, &info) != 0 && info.dli_fbase == watch.watchedBase;
}

// Alignment 0 asks for the fundamental alignment (malloc's).
void* allocate(std::size_t size, const void* caller, std::size_t alignment = 0) {
  const bool watched = watch.counting && fromWatchedCode(caller);
  // The count starts at 1 after the increment, so a refuseRequest of 0 never matches. With 3, two
  // requests succeed and the third throws, leaving requests at 3 and obtained at 2.
  if (watched && ++watch.tally.requests == watch.refuseRequest) throw std::bad_alloc();
  void* block = nullptr;
  if (alignment == 0) {
    // malloc(0) may return null, which would look like exhaustion here; one byte keeps null
    // meaning failure.
    block = std::malloc(size == 0 ? 1 : size);
  } else if (posix_memalign(&block, alignment, size == 0 ? 1 : size) != 0) {
    block = nullptr;
  }
  if (block == nullptr) throw std::bad_alloc();
  if (watched) {
    ++watch.tally.obtained;
    if (watch.tally.outstanding < trackedLimit)
      watch.blocks[watch.tally.outstanding++] = block;
    else
      watch.tally.overflow = true;
  }
  return block;
}

// Searches from the newest entry and fills the gap with the last one, so the table stays dense:
// {A, B, C} without A becomes {C, B}. A block that is not in the table is simply freed.
void release(void* block) noexcept {
  if (block == nullptr) return;
  for (long k = watch.tally.outstanding - 1; k >= 0; --k) {
    if (watch.blocks[k] == block) {
      watch.blocks[k] = watch.blocks[--watch.tally.outstanding];
      break;
    }
  }
  // free accepts blocks from both malloc and posix_memalign, so no record of the kind is needed.
  std::free(block);
}

}  // namespace

void startWatch(const void* watchedObject, long refuseRequest) {
  watch.counting = false;
  // Blocks still outstanding from an earlier watch are forgotten here; their later release leaves
  // the new tally alone.
  watch.tally = Tally{};
  watch.refuseRequest = refuseRequest;
  watch.watchedBase = nullptr;
  if (watchedObject != nullptr) {
    Dl_info info;
    // Going on with a null base would make every caller count, so an address that cannot be
    // resolved ends the program.
    if (dladdr(watchedObject, &info) == 0 || info.dli_fbase == nullptr) std::abort();
    watch.watchedBase = info.dli_fbase;
  }
  watch.counting = true;
}

Tally stopWatch() {
  watch.counting = false;
  return watch.tally;
}

Tally tally() { return watch.tally; }

}  // namespace failingallocator

// Every form of the global allocation functions, so that no block is obtained
// from one allocator and given back to another.  Kept out of line: each reads
// its own return address, the code that asked.
using failingallocator::allocate;
using failingallocator::release;

[[gnu::noinline]] void* operator new(std::size_t size) { return allocate(size, __builtin_return_address(0)); }
[[gnu::noinline]] void* operator new[](std::size_t size) { return allocate(size, __builtin_return_address(0)); }

// The nothrow forms must turn the refusal into null themselves, since an exception leaving a
// noexcept function terminates the program.
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size, __builtin_return_address(0));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size, __builtin_return_address(0));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate(size, __builtin_return_address(0), static_cast<std::size_t>(alignment));
}
[[gnu::noinline]] void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate(size, __builtin_return_address(0), static_cast<std::size_t>(alignment));
}

[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return allocate(size, __builtin_return_address(0), static_cast<std::size_t>(alignment));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

[[gnu::noinline]] void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return allocate(size, __builtin_return_address(0), static_cast<std::size_t>(alignment));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

[[gnu::noinline]] void operator delete(void* block) noexcept { release(block); }
[[gnu::noinline]] void operator delete[](void* block) noexcept { release(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { release(block); }
[[gnu::noinline]] void operator delete[](void* block, std::size_t) noexcept { release(block); }
// The nothrow forms of delete run when a constructor throws after the matching new has succeeded.
[[gnu::noinline]] void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
[[gnu::noinline]] void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
[[gnu::noinline]] void operator delete(void* block, std::align_val_t) noexcept { release(block); }
[[gnu::noinline]] void operator delete[](void* block, std::align_val_t) noexcept { release(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t, std::align_val_t) noexcept { release(block); }
[[gnu::noinline]] void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { release(block); }
[[gnu::noinline]] void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { release(block); }
[[gnu::noinline]] void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  release(block);
}
