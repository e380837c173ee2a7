// Reading the limits from files: control-group trees of both versions laid
// out in a scratch folder, with a /proc/self/cgroup and a mount table of
// their own that mount them; and the live reading of this process, under an
// address-space cap it sets on itself.
#include "processMemoryLimit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

class ScratchTree : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/memoryLimitsTest-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + root_ + "'").c_str()), 0); }

  // Writes `text` to the file at `relative` under the scratch folder,
  // making the folders on the way.
  std::string write(const std::string& relative, const std::string& text) {
    const std::string path = root_ + "/" + relative;
    for (size_t slash = path.find('/', root_.size() + 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
      mkdir(path.substr(0, slash).c_str(), 0700);
    std::ofstream(path) << text;
    return path;
  }

  std::string path(const std::string& relative) const { return root_ + "/" + relative; }

  MemoryLimitReading read() { return controlGroupReading(path("cgroup").c_str(), path("mountinfo").c_str()); }

  std::string root_;
};

TEST_F(ScratchTree, VersionTwoTakesTheLeastRoomOnTheWayUp) {
  write("cgroup", "0::/user.slice/session.scope\n");
  write("mountinfo", "22 1 0:21 / /proc rw - proc proc rw\n29 23 0:26 / " + path("unified") +
                         " rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n");
  // The session has no limit of its own; the slice above it has 2 GiB, of
  // which 1 GiB is used, half of that inactive file cache.
  write("unified/user.slice/session.scope/memory.max", "max\n");
  write("unified/user.slice/session.scope/memory.current", "104857600\n");
  write("unified/user.slice/memory.max", "2147483648\n");
  write("unified/user.slice/memory.current", "1073741824\n");
  write("unified/user.slice/memory.stat", "anon 400000000\nfile 600000000\ninactive_file 536870912\n");
  const MemoryLimitReading reading = read();
  ASSERT_TRUE(reading.present);
  EXPECT_EQ(reading.limitBytes, 2147483648.0);
  EXPECT_EQ(reading.usedBytes, 536870912.0);

  // A limit of the session's own that leaves less room wins.
  write("unified/user.slice/session.scope/memory.max", "1073741824\n");
  const MemoryLimitReading own = read();
  ASSERT_TRUE(own.present);
  EXPECT_EQ(own.limitBytes, 1073741824.0);
  EXPECT_EQ(own.usedBytes, 104857600.0);  // no memory.stat: all use counts
}

TEST_F(ScratchTree, VersionOneIsUsedWhereTheMemoryControllerSitsThere) {
  // A hybrid layout: version 1 holds the memory controller, the unified
  // hierarchy has none (and its files would say "max" anyway).
  write("cgroup", "12:cpu,cpuacct:/\n4:memory:/docker/abc\n0::/\n");
  write("mountinfo", "33 32 0:30 / " + path("cpu") + " rw - cgroup cgroup rw,cpu,cpuacct\n" + "36 32 0:33 / " +
                         path("memory") + " rw,relatime - cgroup cgroup rw,memory\n" + "42 32 0:39 / " +
                         path("unified") + " rw - cgroup2 cgroup2 rw\n");
  write("memory/memory.limit_in_bytes", "9223372036854771712\n");
  write("memory/docker/memory.limit_in_bytes", "9223372036854771712\n");
  write("memory/docker/abc/memory.limit_in_bytes", "536870912\n");
  write("memory/docker/abc/memory.usage_in_bytes", "100\n");
  write("memory/docker/abc/memory.stat", "cache 60\ntotal_inactive_file 40\nrss 40\n");
  write("unified/memory.max", "1000\n");
  const MemoryLimitReading reading = read();
  ASSERT_TRUE(reading.present);
  EXPECT_EQ(reading.limitBytes, 536870912.0);
  EXPECT_EQ(reading.usedBytes, 60.0);
}

TEST_F(ScratchTree, VersionOneMountedAtTheContainersOwnGroup) {
  // The mount shows the hierarchy from the container's group down: the
  // process's group /docker/abc/inner is the folder inner under it.
  write("cgroup", "4:memory:/docker/abc/inner\n");
  write("mountinfo", "36 32 0:33 /docker/abc " + path("memory") + " ro - cgroup cgroup rw,memory\n");
  write("memory/memory.limit_in_bytes", "268435456\n");
  write("memory/inner/memory.limit_in_bytes", "104857600\n");
  const MemoryLimitReading reading = read();
  ASSERT_TRUE(reading.present);
  EXPECT_EQ(reading.limitBytes, 104857600.0);
  EXPECT_EQ(reading.usedBytes, 0.0);
}

TEST_F(ScratchTree, NoLimitWhenNothingOnTheWaySaysSo) {
  const std::string mountTable = "29 23 0:26 / " + path("unified") + " rw - cgroup2 cgroup2 rw\n";
  struct Case {
    const char* name;
    std::string cgroup;   // empty: no such file
    std::string mounts;   // empty: no such file
  };
  const std::vector<Case> cases = {
      {"every limit max", "0::/a/b\n", mountTable},
      {"no cgroup file", "", mountTable},
      {"no mount table", "0::/a/b\n", ""},
      {"the hierarchy not mounted", "0::/a/b\n", "22 1 0:21 / /proc rw - proc proc rw\n"},
      {"a group outside the mount's part", "0::/a/b\n",
       "29 23 0:26 /elsewhere " + path("unified") + " rw - cgroup2 cgroup2 rw\n"},
      {"no memory line", "3:cpuset:/\n", mountTable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(path("cgroup").c_str());
    std::remove(path("mountinfo").c_str());
    if (!c.cgroup.empty()) write("cgroup", c.cgroup);
    if (!c.mounts.empty()) write("mountinfo", c.mounts);
    write("unified/a/b/memory.max", "max\n");
    write("unified/a/memory.max", "max\n");
    EXPECT_FALSE(read().present);
  }
  // And a group folder without the limit files at all.
  write("cgroup", "0::/c\n");
  write("mountinfo", mountTable);
  write("unified/c/cgroup.procs", "1\n");
  EXPECT_FALSE(read().present);
}

TEST_F(ScratchTree, LinesLongerThanTheBufferAreSkippedNotMisread) {
  // An overlay mount with a long option list comes first, as in containers.
  std::string longLine = "24 1 0:22 / / rw - overlay overlay rw,lowerdir=";
  while (longLine.size() < 10000) longLine += "/var/lib/layer:";
  write("cgroup", "0::/\n");
  write("mountinfo", longLine + "\n29 23 0:26 / " + path("unified") + " rw - cgroup2 cgroup2 rw\n");
  write("unified/memory.max", "123456789\n");
  const MemoryLimitReading reading = read();
  ASSERT_TRUE(reading.present);
  EXPECT_EQ(reading.limitBytes, 123456789.0);
}

TEST_F(ScratchTree, MappedBytesComeFromTheStatusFile) {
  write("status", "Name:\tx\nVmPeak:\t  4000 kB\nVmSize:\t  3060 kB\nVmLck:\t 0 kB\nVmData:\t   360 kB\n");
  double addressSpace = 0.0;
  double data = 0.0;
  ASSERT_TRUE(mappedBytes(path("status").c_str(), addressSpace, data));
  EXPECT_EQ(addressSpace, 3060.0 * 1024.0);
  EXPECT_EQ(data, 360.0 * 1024.0);
  write("partial", "VmSize:\t  3060 kB\n");
  EXPECT_FALSE(mappedBytes(path("partial").c_str(), addressSpace, data));
  EXPECT_FALSE(mappedBytes(path("missing").c_str(), addressSpace, data));
}

// Lowers a soft limit of this process for the scope of a test (the soft
// limit may go back up to the hard one, so nothing is lost).
class SoftLimit {
 public:
  SoftLimit(int resource, rlim_t value) : resource_(resource) {
    getrlimit(resource_, &saved_);
    struct rlimit lowered = saved_;
    lowered.rlim_cur = value;
    applied_ = setrlimit(resource_, &lowered) == 0;
  }
  ~SoftLimit() { setrlimit(resource_, &saved_); }
  SoftLimit(const SoftLimit&) = delete;
  SoftLimit& operator=(const SoftLimit&) = delete;
  bool applied() const { return applied_; }

 private:
  int resource_;
  struct rlimit saved_ {};
  bool applied_ = false;
};

double mapped(const char* key) {
  double addressSpace = 0.0;
  double data = 0.0;
  mappedBytes("/proc/self/status", addressSpace, data);
  return std::string(key) == "VmSize" ? addressSpace : data;
}

TEST(ProcessMemoryLimit, IsAtMostThePhysicalMemory) {
  const double physical = static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGESIZE));
  const MemoryLimit limit = processMemoryLimit();
  ASSERT_NE(limit.kind, MemoryLimitKind::none);
  EXPECT_LE(limit.roomBytes, physical);
}

TEST(ProcessMemoryLimit, AnAddressSpaceCapBelowTheOthersApplies) {
  // 1 GiB beyond what the process maps now: less than any machine this runs
  // on has, and plenty for the test's own small requests.
  const rlim_t cap = static_cast<rlim_t>(mapped("VmSize")) + (rlim_t{1} << 30);
  SoftLimit limit(RLIMIT_AS, cap);
  ASSERT_TRUE(limit.applied());
  const MemoryLimit least = processMemoryLimit();
  ASSERT_EQ(least.kind, MemoryLimitKind::addressSpace);
  EXPECT_EQ(least.limitBytes, static_cast<double>(cap));
  EXPECT_GT(least.roomBytes, 0.5 * (1 << 30));
  EXPECT_LE(least.roomBytes, 1.0 * (1 << 30));
}

TEST(ProcessMemoryLimit, OnlyCallsFromTheSmallestCheckedSizeOnAreCompared) {
  const rlim_t cap = static_cast<rlim_t>(mapped("VmSize")) + (rlim_t{1} << 30);
  SoftLimit limit(RLIMIT_AS, cap);
  ASSERT_TRUE(limit.applied());
  EXPECT_EQ(memoryLimitFor(0.0).kind, MemoryLimitKind::none);
  EXPECT_EQ(memoryLimitFor(smallestCheckedBytes - 1.0).kind, MemoryLimitKind::none);
  const MemoryLimit compared = memoryLimitFor(smallestCheckedBytes);
  EXPECT_EQ(compared.kind, MemoryLimitKind::addressSpace);
  EXPECT_EQ(compared.limitBytes, static_cast<double>(cap));
}

TEST(ProcessMemoryLimit, ADataCapBelowTheOthersApplies) {
  const rlim_t cap = static_cast<rlim_t>(mapped("VmData")) + (rlim_t{1} << 29);
  SoftLimit limit(RLIMIT_DATA, cap);
  ASSERT_TRUE(limit.applied());
  const MemoryLimit least = processMemoryLimit();
  ASSERT_EQ(least.kind, MemoryLimitKind::dataSegment);
  EXPECT_EQ(least.limitBytes, static_cast<double>(cap));
  EXPECT_LE(least.roomBytes, 1.0 * (1 << 29));
}

}  // namespace
