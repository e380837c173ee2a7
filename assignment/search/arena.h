#pragma once

// The searches' own storage, beyond the method's arrays: one block, carved
// by the shortcuts that run, each taking its arrays by name.  The carving is
// done twice by the same code: first with no block, to measure what the
// shortcuts would take for a shape (so that the block can be obtained, and
// the call's storage estimated, before anything is written), then on the
// block obtained, in the same order, which places them.  The searches then
// obtain nothing.
//
// The block is bounded by a budget, an eighth of the bytes of the real block
// of costs: a shortcut takes its storage only when it fits in what is left
// (or in a share of it, as it says), and stays off otherwise.

#include <cstddef>
#include <cstdint>

namespace searching {

struct Arena {
  char* block;       // null while measuring
  std::size_t used;  // bytes carved so far
  std::size_t budget;
};

inline Arena measuringArena(std::size_t budget) { return {nullptr, 0, budget}; }
inline Arena placingArena(void* block, std::size_t budget) { return {static_cast<char*>(block), 0, budget}; }

// Every array starts on a multiple of eight bytes.
inline std::size_t roundedUp(std::size_t bytes) { return (bytes + 7) / 8 * 8; }

// Bytes of the budget not carved yet.
inline std::size_t budgetLeft(const Arena& arena) { return arena.used < arena.budget ? arena.budget - arena.used : 0; }

// Whether count values of type T fit in what is left of the budget.
template <class T>
bool fits(const Arena& arena, std::size_t count) {
  return roundedUp(count * sizeof(T)) <= budgetLeft(arena);
}

// count values of type T, uninitialized (their shortcut sets what it reads);
// null while measuring.  The caller has checked that they fit.
template <class T>
T* take(Arena& arena, std::size_t count) {
  T* at = arena.block != nullptr ? reinterpret_cast<T*>(arena.block + arena.used) : nullptr;
  arena.used += roundedUp(count * sizeof(T));
  return at;
}

}  // namespace searching
