// The limits on this process's storage as the system reports them now, read
// with no heap storage (fixed buffers on the stack), so that a command can
// ask before it obtains anything.  Only these files are read, read-only:
// /proc/self/cgroup, /proc/self/mountinfo, /proc/self/status, and in each
// control-group folder from the process's own up to the top of the mount,
// memory.max, memory.current and memory.stat (cgroup v2) or
// memory.limit_in_bytes, memory.usage_in_bytes and memory.stat (v1).
#pragma once

#include "memoryLimits.h"

// The least of: the machine's physical memory; the room under the memory
// limit of the process's control group and of each group above it (limit
// less the group's use, where use leaves out the inactive file cache the
// kernel can drop); the room under RLIMIT_AS (less the address space mapped,
// VmSize) and under RLIMIT_DATA (less VmData).  A limit that cannot be read
// is left out.  Takes a few dozen microseconds: about a dozen small files.
MemoryLimit processMemoryLimit();

// Calls that need less storage than this are not compared with the limits.
// Reading them costs more than the whole of a small call's work (a 5-by-5
// optimalAssignment takes 5 us, the reading 20 to 100 us), and a shortfall
// that small is not what the check is for: storage the process cannot have
// at all.  Were a process that close to a limit, the allocator's
// out-of-memory exception still reports it, or the host runs out at its own
// next request.
constexpr double smallestCheckedBytes = 4.0 * 1024 * 1024;

// What a call needing `neededBytes` is compared with: processMemoryLimit()
// from smallestCheckedBytes on, and for a smaller call (an empty one
// included) MemoryLimitKind::none, which refuses nothing.
MemoryLimit memoryLimitFor(double neededBytes);

// The control-group part of that, from a file in the format of
// /proc/self/cgroup and a mount table in that of /proc/self/mountinfo (tests
// hand in files of their own that mount a tree of their own).  Absent when
// no group on the way up has a limit, or the files do not say where the
// group is.
MemoryLimitReading controlGroupReading(const char* cgroupFile, const char* mountTable);

// VmSize and VmData of a file in the format of /proc/self/status, in bytes;
// false when the file cannot be read or lacks them.
bool mappedBytes(const char* statusFile, double& addressSpace, double& data);
