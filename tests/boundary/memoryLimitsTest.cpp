// The memory limits as pure functions of file contents and rlimit values:
// parsing each file the limits come from, and choosing the least room.
#include "memoryLimits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the steps from raw text to a memory limit without reading the system: each input is a
// literal. One group of tests covers the parsers for limit values, keyed lines, group membership
// and mount lines, and cgroupFolder, which joins a membership path to a mount. The rest cover
// readings of a limit and its use, the choice of the one with least room, the comparison of a
// request with that room, and the words that describe it. Tables hold the cases, and the trace
// names the row that failed. No test depends on another.
TEST(CgroupLimit, ReadsNumbersAndTakesMaxAndHugeValuesForNoLimit) {
  struct Case {
    const char* text;
    bool present;
    double bytes;
  };
  // The border lies between 2^62 - 1 and 2^62, which a double cannot tell apart: the expected
  // 4611686018427387903.0 rounds to 2^62. The parser therefore has to decide on the integer,
  // before converting it. Zero is a real limit, not a missing one.
  const std::vector<Case> cases = {
      {"2147483648\n", true, 2147483648.0},
      {"  1024", true, 1024.0},
      {"0\n", true, 0.0},
      {"4611686018427387903\n", true, 4611686018427387903.0},  // 2^62 - 1: a limit, however large
      {"max\n", false, 0},                                    // version 2's "no limit"
      {"9223372036854771712\n", false, 0},                    // version 1's "no limit" (LONG_MAX, page-aligned)
      {"4611686018427387904\n", false, 0},                    // 2^62
      {"99999999999999999999999\n", false, 0},                // beyond 64 bits
      {"", false, 0},
      {"none\n", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No row expects -1, so a parser that reports success without storing a value fails the
    // comparison below. After a refusal the value is not looked at.
    double bytes = -1.0;
    EXPECT_EQ(parseCgroupLimit(c.text, bytes), c.present);
    if (c.present) {
      EXPECT_EQ(bytes, c.bytes);
    }
  }
}

// The key must match as a whole word from the start of the line, with or without a colon after it.
// A "kB" unit multiplies by 1024, so "VmData: 360 kB" gives 368640 bytes, while a number without a
// unit is taken as it stands. A key with no number after it counts as not found.
TEST(KeyedValue, ReadsStatAndStatusLinesOfTheKeyOnly) {
  struct Case {
    const char* line;
    const char* key;
    bool found;
    double value;
  };
  const std::vector<Case> cases = {
      {"inactive_file 536870912", "inactive_file", true, 536870912.0},
      {"total_inactive_file 40", "total_inactive_file", true, 40.0},
      {"VmSize:\t 1301532 kB", "VmSize", true, 1301532.0 * 1024.0},
      {"VmData:     360 kB", "VmData", true, 360.0 * 1024.0},
      {"total_inactive_file 40", "inactive_file", false, 0},  // another key that ends alike
      {"inactive_file_huge 5", "inactive_file", false, 0},    // another key that starts alike
      {"VmSizeX: 5 kB", "VmSize", false, 0},
      {"VmData:", "VmData", false, 0},
      {"", "VmData", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    double value = -1.0;
    EXPECT_EQ(parseKeyedValue(c.line, c.key, value), c.found);
    if (c.found) {
      EXPECT_EQ(value, c.value);
    }
  }
}

// A line has three parts split by colons: hierarchy number, controller list, path. Version 1 is
// recognised by "memory" in the list, version 2 by number 0 with an empty list. Only the first two
// colons split, so a later one stays in the path, and the line break at the end is dropped.
TEST(CgroupMembership, FindsTheMemoryControllersLineOfEitherVersion) {
  struct Case {
    const char* line;
    bool found;
    int version;
    const char* path;
  };
  const std::vector<Case> cases = {
      {"4:memory:/process_api/927ee99", true, 1, "/process_api/927ee99"},
      {"7:cpu,memory,blkio:/a", true, 1, "/a"},
      {"0::/user.slice/user-1000.slice/session-2.scope", true, 2, "/user.slice/user-1000.slice/session-2.scope"},
      {"0::/", true, 2, "/"},
      {"0::/odd:name\n", true, 2, "/odd:name"},  // the path runs to the end of the line
      {"3:cpuset:/", false, 0, ""},
      {"1:name=systemd:/", false, 0, ""},
      {"9:memory_extra:/a", false, 0, ""},  // a controller list names whole words
      {"1::/a", false, 0, ""},               // only hierarchy 0 is the unified one
      {"no colons here", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CgroupMembership membership{};
    EXPECT_EQ(parseCgroupMembership(c.line, membership), c.found);
    // A refused line promises nothing about the fields, so they are compared only after a match.
    if (!c.found) continue;
    EXPECT_EQ(membership.version, c.version);
    EXPECT_STREQ(membership.path, c.path);
  }
}

// The filesystem type stands after the lone "-", and the optional fields before it vary in number
// (none, "shared:4", or "shared:12 master:3"), so it cannot be found by counting from the front.
// Version 1 also needs "memory" among the last options, since each controller may have its own
// mount; version 2 needs only the type cgroup2.
TEST(CgroupMount, FindsTheHierarchyOfTheVersionAsked) {
  struct Case {
    const char* line;
    int version;
    bool found;
    const char* root;
    const char* mountPoint;
  };
  // In the row with "my\\040groups" the parser receives a backslash and the octal digits 040, the
  // mount table's way of writing a space, and must turn them back into one.
  const std::vector<Case> cases = {
      {"36 32 0:33 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory", 1, true, "/",
       "/sys/fs/cgroup/memory"},
      {"36 32 0:33 /docker/abc /sys/fs/cgroup/memory ro,nosuid shared:12 master:3 - cgroup cgroup rw,memory", 1,
       true, "/docker/abc", "/sys/fs/cgroup/memory"},
      {"33 32 0:30 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct", 1, false, "", ""},
      {"42 32 0:39 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw", 2, true, "/",
       "/sys/fs/cgroup/unified"},
      {"29 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev shared:4 - cgroup2 cgroup2 rw,nsdelegate", 2, true, "/",
       "/sys/fs/cgroup"},
      {"29 23 0:26 / /mnt/my\\040groups rw - cgroup2 none rw", 2, true, "/", "/mnt/my groups"},
      {"42 32 0:39 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw", 1, false, "", ""},
      {"36 32 0:33 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory", 2, false, "", ""},
      {"24 1 0:22 / / rw,relatime - overlay overlay rw,lowerdir=/a:/b,upperdir=/c", 2, false, "", ""},
      {"36 32 0:33 / /sys/fs/cgroup/memory rw,relatime", 1, false, "", ""},  // no separator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CgroupMount mount{};
    EXPECT_EQ(parseCgroupMount(c.line, c.version, mount), c.found);
    if (!c.found) continue;
    EXPECT_STREQ(mount.root, c.root);
    EXPECT_STREQ(mount.mountPoint, c.mountPoint);
  }
}

// The mount's root is taken off the front of the path and the rest is put after the mount point:
// root /docker/abc and path /docker/abc/inner give /sys/fs/cgroup/inner. The root must end at a
// folder boundary, so /docker/abcd is not below it, and a path with ".." is refused because it
// could lead out of the mount.
TEST(CgroupFolder, PlacesThePathUnderTheMountPoint) {
  struct Case {
    const char* root;
    const char* path;
    bool found;
    const char* folder;
  };
  const std::vector<Case> cases = {
      {"/", "/user.slice/a.scope", true, "/sys/fs/cgroup/user.slice/a.scope"},
      {"/", "/", true, "/sys/fs/cgroup"},
      {"/docker/abc", "/docker/abc", true, "/sys/fs/cgroup"},
      {"/docker/abc", "/docker/abc/inner", true, "/sys/fs/cgroup/inner"},
      {"/docker/abc", "/docker/abcd", false, ""},
      {"/docker/abc", "/other", false, ""},
      {"/", "/../outside", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.root) + " " + c.path);
    CgroupMount mount{};
    std::snprintf(mount.root, sizeof mount.root, "%s", c.root);
    std::snprintf(mount.mountPoint, sizeof mount.mountPoint, "%s", "/sys/fs/cgroup");
    char folder[cgroupPathSize] = "";
    EXPECT_EQ(cgroupFolder(mount, c.path, folder, sizeof folder), c.found);
    if (c.found) {
      EXPECT_STREQ(folder, c.folder);
    }
  }
  CgroupMount mount{};
  std::snprintf(mount.root, sizeof mount.root, "/");
  std::snprintf(mount.mountPoint, sizeof mount.mountPoint, "/sys/fs/cgroup");
  // The mount point's 14 characters and its null fit into 16 bytes, but the joined path needs 14 +
  // 11 + 1 = 26. It must be refused rather than cut, because a shortened path could name a
  // different folder.
  char tooSmall[16];
  EXPECT_FALSE(cgroupFolder(mount, "/user.slice", tooSmall, sizeof tooSmall));
}

TEST(ResourceLimit, InfinityIsNoLimit) {
  // The second argument is true where the limit is infinite; the reading is then absent, whatever
  // use is passed with it.
  EXPECT_FALSE(resourceLimitReading(UINT64_MAX, true, 5.0).present);
  const MemoryLimitReading capped = resourceLimitReading(3072000000, false, 1.5e9);
  EXPECT_TRUE(capped.present);
  EXPECT_EQ(capped.limitBytes, 3072000000.0);
  EXPECT_EQ(capped.usedBytes, 1.5e9);
}

// An absent reading carries zeros, which would look like the least room of all if its present flag
// were not checked first.
MemoryLimitReading absent() { return MemoryLimitReading{false, 0, 0}; }
MemoryLimitReading reading(double limit, double used) { return MemoryLimitReading{true, limit, used}; }

// Readings stand in the order physical memory, control group, address space, data segment. Room is
// the limit less what is used, never below zero: a limit of 1e9 with 2e9 mapped leaves 0. In the
// tie, 4e9 - 0 equals 5e9 - 1e9, and physical memory wins by coming first.
TEST(LeastMemoryLimit, TakesTheLeastRoomAndTheEarlierOnATie) {
  struct Case {
    const char* name;
    MemoryReadings readings;
    MemoryLimitKind kind;
    double room;
  };
  const std::vector<Case> cases = {
      {"nothing known", {absent(), absent(), absent(), absent()}, MemoryLimitKind::none, 0},
      {"physical memory only", {reading(32e9, 0), absent(), absent(), absent()}, MemoryLimitKind::physicalMemory,
       32e9},
      {"a cgroup below the machine", {reading(32e9, 0), reading(4e9, 1e9), absent(), absent()},
       MemoryLimitKind::controlGroup, 3e9},
      {"a cgroup above the machine", {reading(32e9, 0), reading(64e9, 1e9), absent(), absent()},
       MemoryLimitKind::physicalMemory, 32e9},
      {"address space, what is mapped counts",
       {reading(32e9, 0), reading(4e9, 1e9), reading(3.072e9, 1.3e9), absent()}, MemoryLimitKind::addressSpace,
       1.772e9},
      {"data segment least", {reading(32e9, 0), absent(), reading(8e9, 2e9), reading(2e9, 1.5e9)},
       MemoryLimitKind::dataSegment, 0.5e9},
      {"more mapped than the limit leaves no room", {reading(32e9, 0), absent(), reading(1e9, 2e9), absent()},
       MemoryLimitKind::addressSpace, 0},
      {"a tie goes to the earlier", {reading(4e9, 0), reading(5e9, 1e9), absent(), absent()},
       MemoryLimitKind::physicalMemory, 4e9},
      {"physical memory unknown", {absent(), absent(), reading(3e9, 1e9), absent()}, MemoryLimitKind::addressSpace,
       2e9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MemoryLimit least = leastMemoryLimit(c.readings);
    EXPECT_EQ(least.kind, c.kind);
    // With no limit known, the room has no meaning and is not compared.
    if (c.kind != MemoryLimitKind::none) {
      EXPECT_DOUBLE_EQ(least.roomBytes, c.room);
    }
  }
}

TEST(LeastMemoryLimit, ACallIsTooLargeOnlyBeyondTheRoom) {
  // The fields are kind, limit, used and room, here 4e9 - 1e9 = 3e9. A request that fills the room
  // exactly still fits; one byte more does not.
  const MemoryLimit limit{MemoryLimitKind::controlGroup, 4e9, 1e9, 3e9};
  EXPECT_FALSE(exceedsMemoryLimit(3e9, limit));
  EXPECT_TRUE(exceedsMemoryLimit(3e9 + 1, limit));
  // Room is 0 here, yet even a huge request passes: the kind none has to be tested before the
  // room.
  EXPECT_FALSE(exceedsMemoryLimit(1e300, MemoryLimit{MemoryLimitKind::none, 0, 0, 0}));
}

TEST(DescribeMemoryLimit, NamesTheLimitAndItsValue) {
  struct Case {
    MemoryLimit limit;
    std::vector<std::string> parts;
  };
  // GB here means 10^9 bytes, rounded to one decimal: 2147483648 bytes read as 2.1 GB, not 2.0.
  // Only fragments are searched for, so the wording between them may change without breaking the
  // test.
  const std::vector<Case> cases = {
      {{MemoryLimitKind::physicalMemory, 25273040896.0, 0, 25273040896.0},
       {"the machine has 25273040896 bytes (25.3 GB) of physical memory"}},
      {{MemoryLimitKind::controlGroup, 2147483648.0, 536870912.0, 1610612736.0},
       {"control group", "2147483648 bytes (2.1 GB)", "of which 536870912 bytes (0.5 GB) are in use"}},
      {{MemoryLimitKind::addressSpace, 3072000000.0, 1332768768.0, 1739231232.0},
       {"address-space limit (RLIMIT_AS", "ulimit -v", "3072000000 bytes (3.1 GB)", "1332768768 bytes",
        "already mapped"}},
      {{MemoryLimitKind::dataSegment, 1e9, 2e8, 8e8}, {"data-size limit (RLIMIT_DATA", "1000000000 bytes"}},
  };
  for (const Case& c : cases) {
    char text[320];
    describeMemoryLimit(c.limit, text, sizeof text);
    for (const std::string& part : c.parts) EXPECT_NE(std::string(text).find(part), std::string::npos) << text;
  }
  // Eleven characters and the terminating null fill these 12 bytes exactly, which is why the text
  // ends after "the machine".
  char small[12];
  describeMemoryLimit(cases[0].limit, small, sizeof small);  // cut, never overrun
  EXPECT_EQ(std::string(small), "the machine");
}

}  // namespace
