#include "processMemoryLimit.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t lineBufferSize = 4096;
constexpr int deepestGroup = 64;  // levels looked at on the way up

// Calls onLine(line) for each line of the file, without its newline, read
// through a fixed buffer; a line longer than the buffer is skipped (no line
// looked for is that long).  Stops early when onLine returns true.  False
// when the file cannot be opened.
template <typename OnLine>
bool scanLines(const char* path, OnLine onLine) {
  const int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  char buffer[lineBufferSize];
  size_t filled = 0;       // bytes held, the start of a line at buffer[0]
  bool skipping = false;   // inside a line that did not fit
  bool stopped = false;
  while (!stopped) {
    const ssize_t got = read(file, buffer + filled, sizeof buffer - 1 - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    const size_t end = filled + static_cast<size_t>(got);
    size_t start = 0;
    for (size_t k = filled; k < end && !stopped; ++k) {
      if (buffer[k] != '\n') continue;
      buffer[k] = '\0';
      if (!skipping) stopped = onLine(static_cast<const char*>(buffer + start));
      skipping = false;
      start = k + 1;
    }
    filled = end - start;
    std::memmove(buffer, buffer + start, filled);
    if (filled == sizeof buffer - 1) {
      skipping = true;
      filled = 0;
    }
  }
  if (!stopped && !skipping && filled > 0) {
    buffer[filled] = '\0';
    onLine(static_cast<const char*>(buffer));
  }
  close(file);
  return true;
}

// The first line of a file, as cgroup's one-value files hold it.
bool readFirstLine(const char* path, char* line, size_t size) {
  bool found = false;
  scanLines(path, [&](const char* text) {
    std::snprintf(line, size, "%s", text);
    found = true;
    return true;
  });
  return found;
}

bool pathIn(const char* folder, const char* file, char* path, size_t size) {
  const int written = std::snprintf(path, size, "%s/%s", folder, file);
  return written > 0 && static_cast<size_t>(written) < size;
}

// The limit of the one group in `folder` and its use, if it has a limit.
bool groupReading(const char* folder, int version, MemoryLimitReading& reading) {
  char path[cgroupPathSize + 32];
  char line[64];
  double limit = 0.0;
  if (!pathIn(folder, version == 2 ? "memory.max" : "memory.limit_in_bytes", path, sizeof path) ||
      !readFirstLine(path, line, sizeof line) || !parseCgroupLimit(line, limit))
    return false;

  double usage = 0.0;
  if (pathIn(folder, version == 2 ? "memory.current" : "memory.usage_in_bytes", path, sizeof path) &&
      readFirstLine(path, line, sizeof line))
    usage = std::strtod(line, nullptr);
  // The inactive file cache counts as use but goes first when the group
  // reaches its limit; leaving it out gives the use that stays.
  double inactiveFile = 0.0;
  const char* key = version == 2 ? "inactive_file" : "total_inactive_file";
  if (pathIn(folder, "memory.stat", path, sizeof path))
    scanLines(path, [&](const char* text) { return parseKeyedValue(text, key, inactiveFile); });
  const double used = usage > inactiveFile ? usage - inactiveFile : 0.0;
  reading = MemoryLimitReading{true, limit, used};
  return true;
}

double physicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0.0;
  return static_cast<double>(pages) * static_cast<double>(pageSize);
}

MemoryLimitReading softLimitReading(int resource, double usedBytes) {
  struct rlimit limit {};
  if (getrlimit(resource, &limit) != 0) return MemoryLimitReading{false, 0.0, 0.0};
  return resourceLimitReading(static_cast<uint64_t>(limit.rlim_cur), limit.rlim_cur == RLIM_INFINITY, usedBytes);
}

}  // namespace

MemoryLimitReading controlGroupReading(const char* cgroupFile, const char* mountTable) {
  // The memory controller sits in a version 1 hierarchy when the file names
  // one for it; otherwise in the unified (version 2) one, if enabled there.
  CgroupMembership versionOne{};
  CgroupMembership versionTwo{};
  bool hasOne = false;
  bool hasTwo = false;
  scanLines(cgroupFile, [&](const char* line) {
    CgroupMembership found{};
    if (!parseCgroupMembership(line, found)) return false;
    if (found.version == 1 && !hasOne) {
      versionOne = found;
      hasOne = true;
    }
    if (found.version == 2 && !hasTwo) {
      versionTwo = found;
      hasTwo = true;
    }
    return false;
  });
  if (!hasOne && !hasTwo) return MemoryLimitReading{false, 0.0, 0.0};
  const CgroupMembership& membership = hasOne ? versionOne : versionTwo;

  char folder[cgroupPathSize];
  size_t mountPointLength = 0;
  bool located = false;
  scanLines(mountTable, [&](const char* line) {
    CgroupMount mount{};
    if (parseCgroupMount(line, membership.version, mount) &&
        cgroupFolder(mount, membership.path, folder, sizeof folder)) {
      mountPointLength = std::strlen(mount.mountPoint);
      located = true;
    }
    return located;
  });
  if (!located) return MemoryLimitReading{false, 0.0, 0.0};

  // A group's limit binds every group below it: the least room on the way up
  // to the top of the mount is what the process has.
  MemoryLimitReading least{false, 0.0, 0.0};
  size_t length = std::strlen(folder);
  for (int level = 0; level < deepestGroup; ++level) {
    MemoryLimitReading reading{};
    if (groupReading(folder, membership.version, reading)) {
      const double room = reading.limitBytes - reading.usedBytes;
      if (!least.present || room < least.limitBytes - least.usedBytes) least = reading;
    }
    if (length <= mountPointLength) break;
    while (length > mountPointLength && folder[length - 1] != '/') --length;  // drop the last name
    if (length > mountPointLength) --length;                                  // and the slash before it
    folder[length] = '\0';
  }
  return least;
}

bool mappedBytes(const char* statusFile, double& addressSpace, double& data) {
  bool hasSize = false;
  bool hasData = false;
  scanLines(statusFile, [&](const char* line) {
    hasSize = hasSize || parseKeyedValue(line, "VmSize", addressSpace);
    hasData = hasData || parseKeyedValue(line, "VmData", data);
    return hasSize && hasData;
  });
  return hasSize && hasData;
}

MemoryLimit processMemoryLimit() {
  MemoryReadings readings{};
  const double physical = physicalMemoryBytes();
  readings.physicalMemory = MemoryLimitReading{physical > 0.0, physical, 0.0};
  readings.controlGroup = controlGroupReading("/proc/self/cgroup", "/proc/self/mountinfo");
  readings.addressSpace = softLimitReading(RLIMIT_AS, 0.0);
  readings.dataSegment = softLimitReading(RLIMIT_DATA, 0.0);
  // What the process maps counts only against a limit that is set; with
  // neither set (the usual case) the status file is not read.  Without the
  // mapped sizes the limits alone still bound the call.
  double addressSpace = 0.0;
  double data = 0.0;
  if ((readings.addressSpace.present || readings.dataSegment.present) &&
      mappedBytes("/proc/self/status", addressSpace, data)) {
    readings.addressSpace.usedBytes = addressSpace;
    readings.dataSegment.usedBytes = data;
  }
  return leastMemoryLimit(readings);
}

MemoryLimit memoryLimitFor(double neededBytes) {
  if (neededBytes < smallestCheckedBytes) return MemoryLimit{MemoryLimitKind::none, 0.0, 0.0, 0.0};
  return processMemoryLimit();
}
