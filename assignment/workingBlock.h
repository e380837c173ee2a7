#pragma once

#include <cstddef>
#include <memory>

// A large block of working storage for one call, released when the handle
// goes.  Obtained from operator new (aligned to a huge page from
// hugePagesFromBytes on), so that running out of storage surfaces as
// std::bad_alloc and a replaced operator new (the allocation-failure tests)
// sees the request; its contents are left as they come, for storage that the
// call overwrites before it reads.  Where the system offers transparent huge
// pages, a block of at least hugePagesFromBytes asks for them over the whole
// huge pages inside it (madvise MADV_HUGEPAGE): its first touch then takes
// one page fault per 2 MiB instead of per 4 KiB.  Where they are not offered
// the advice is refused and changes nothing.  Nothing is kept between calls.
using WorkingBlock = std::unique_ptr<void, void (*)(void*)>;
WorkingBlock obtainWorkingBlock(std::size_t bytes);

// The size of the huge pages asked for, and the least block that asks.
inline constexpr std::size_t hugePageBytes = std::size_t{1} << 21;
inline constexpr std::size_t hugePagesFromBytes = 2 * hugePageBytes;
