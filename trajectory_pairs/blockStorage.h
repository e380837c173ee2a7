#pragma once

#include <cstdint>

// The rows of one list of trajectories, as the storage estimate needs them.
struct ListRows {
  uint64_t count;    // trajectories in the list
  uint64_t total;    // rows of all of them
  uint64_t longest;  // rows of the longest
};

// Bytes of storage that one call of the command needs at its peak for a
// countA-by-countB block: the three blocks (every element is written, whether
// the host holds the block or it is scratch for an output not asked for), the
// data pointer and row count of every trajectory, the block's frame tables (at
// most 4 * rows + 16 frames and the padding per trajectory, each frame with
// the five doubles of box mode and a presence byte, and a small record per
// trajectory), and the working storage of the longest pair (a correspondence
// and a measure per row of either trajectory).  Formed in double.  Returns 0 when
// either list is empty: nothing is evaluated then.  Callers compare it with
// the memory the process can still obtain before anything is obtained.
double blockStorageBytes(const ListRows& listA, const ListRows& listB);
