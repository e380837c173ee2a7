// The limits on the storage a process can still obtain, and the choice of
// the one that bounds a call.  A command compares its call's storage with
// the least room under any of them before it obtains anything: on Linux a
// request beyond what the process may have need not fail at once; the pages
// are handed out until the kernel kills the process (the host, and the
// user's session with it) or the allocator fails somewhere the command
// cannot report well.
//
// Everything here is a pure function of text and numbers, so that it can be
// tested with any file contents; processMemoryLimit.h reads the live values.
#pragma once

#include <cstddef>
#include <cstdint>

// The limits, in the order in which a tie between them is reported.
enum class MemoryLimitKind {
  none,            // nothing known bounds the call
  physicalMemory,  // the machine's memory
  controlGroup,    // memory.max (cgroup v2) or memory.limit_in_bytes (v1) of the process's control group
  addressSpace,    // RLIMIT_AS (ulimit -v) against the address space already mapped
  dataSegment,     // RLIMIT_DATA (ulimit -d) against the private writable mappings already made
};

// One limit as read: its value and what already counts against it.
struct MemoryLimitReading {
  bool present;       // false: no such limit (unlimited, or the system does not say)
  double limitBytes;
  double usedBytes;   // 0 for physical memory
};

struct MemoryReadings {
  MemoryLimitReading physicalMemory;
  MemoryLimitReading controlGroup;
  MemoryLimitReading addressSpace;
  MemoryLimitReading dataSegment;
};

// The limit that leaves the least room, and that room.
struct MemoryLimit {
  MemoryLimitKind kind;
  double limitBytes;
  double usedBytes;
  double roomBytes;  // limitBytes - usedBytes, never below 0; meaningless for MemoryLimitKind::none
};

// The present reading with the least room (limit less use); an earlier one
// in the order of MemoryLimitKind on a tie.  Kind none when none is present.
MemoryLimit leastMemoryLimit(const MemoryReadings& readings);

// Whether a call needing `neededBytes` exceeds the room the limit leaves.
bool exceedsMemoryLimit(double neededBytes, const MemoryLimit& limit);

// Names the limit and its value as the end of a refusal's sentence, e.g.
// "the machine has 25273040896 bytes (25.3 GB) of physical memory" or "the
// process's address-space limit (RLIMIT_AS, set by ulimit -v) is ... bytes
// (... GB), of which ... bytes (... GB) are already mapped".  Cut to `size`.
void describeMemoryLimit(const MemoryLimit& limit, char* text, size_t size);

// A soft resource limit as getrlimit gives it, against what already counts
// towards it: absent when `unlimited` (RLIM_INFINITY).
MemoryLimitReading resourceLimitReading(uint64_t softLimit, bool unlimited, double usedBytes);

// --- Parsing the files the limits come from ---------------------------------

// The value of a cgroup limit file (memory.max, memory.limit_in_bytes):
// true with the bytes for a number, false for "max", for values of 2^62 or
// more (cgroup v1 writes 9223372036854771712 for "no limit"), and for
// anything that is not a number.
bool parseCgroupLimit(const char* text, double& bytes);

// A whole number after `key` at the start of a line of a "key value" file
// (memory.stat: "inactive_file 4096") or a "Key: value kB" file
// (/proc/self/status: "VmSize:   3060 kB", given in kB and returned in
// bytes).  False when the line is about another key or holds no number.
bool parseKeyedValue(const char* line, const char* key, double& value);

constexpr size_t cgroupPathSize = 1024;

// Where the process sits in the hierarchy that holds the memory controller,
// from a line of /proc/self/cgroup: "4:memory:/user.slice" (version 1, the
// controller named in the line's list) or "0::/user.slice" (version 2).
struct CgroupMembership {
  int version;  // 1 or 2
  char path[cgroupPathSize];
};
bool parseCgroupMembership(const char* line, CgroupMembership& membership);

// From a line of /proc/self/mountinfo: whether it mounts the hierarchy of
// that version (version 2: file system type cgroup2; version 1: type cgroup
// with the memory controller among its options), and if so which folder of
// the hierarchy it shows (root) and where (mount point), with the mount
// table's octal escapes (\040 for a space) undone.
struct CgroupMount {
  char root[cgroupPathSize];
  char mountPoint[cgroupPathSize];
};
bool parseCgroupMount(const char* line, int version, CgroupMount& mount);

// The folder of the process's control group under the mount: the mount
// point followed by the membership's path less the mount's root.  False when
// the path does not lie under the root (the mount shows another part of the
// hierarchy), when it climbs out of the process's cgroup namespace ("/.."),
// or when the folder does not fit.
bool cgroupFolder(const CgroupMount& mount, const char* path, char* folder, size_t size);
