// The call's large working blocks: usable over their whole size, and, where
// the system offers transparent huge pages on request, asking for them over
// the huge pages inside the block (the kernel then shows the block's
// mapping as eligible in /proc/self/smaps).

#include "workingBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The system's setting for transparent huge pages ("always", "madvise",
// "never"), or "" where it has none.
std::string hugePageSetting() {
  std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string line;
  if (!std::getline(file, line)) return "";
  const auto open = line.find('[');
  const auto close = line.find(']');
  return open == std::string::npos || close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
}

// The THPeligible field of the mapping that holds `address`, or -1.
int eligibilityOf(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  bool inside = false;
  std::string line;
  while (std::getline(smaps, line)) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
      inside = from <= at && at < to;
      continue;
    }
    if (inside && line.rfind("THPeligible:", 0) == 0) return std::stoi(line.substr(12));
  }
  return -1;
}

TEST(WorkingBlock, IsUsableOverItsWholeSize) {
  for (const std::size_t bytes : {std::size_t{0}, std::size_t{8}, hugePagesFromBytes - 8, 3 * hugePagesFromBytes + 24}) {
    SCOPED_TRACE(bytes);
    const WorkingBlock block = obtainWorkingBlock(bytes);
    ASSERT_NE(block.get(), nullptr);
    std::memset(block.get(), 0x5a, bytes);
    for (std::size_t k = 0; k < bytes; k += 4093) ASSERT_EQ(static_cast<unsigned char*>(block.get())[k], 0x5a);
  }
}

TEST(WorkingBlock, AsksForHugePagesWhereTheSystemGivesThemOnRequest) {
  const std::string setting = hugePageSetting();
  if (setting != "madvise")
    GTEST_SKIP() << "transparent huge pages are " << (setting.empty() ? "not offered" : "set to \"" + setting + "\"")
                 << " here: only under \"madvise\" does the request tell";
  const std::size_t bytes = 4 * hugePagesFromBytes;
  const WorkingBlock block = obtainWorkingBlock(bytes);
  const auto start = reinterpret_cast<std::uintptr_t>(block.get());
  const std::uintptr_t inner = (start + hugePageBytes - 1) & ~std::uintptr_t{hugePageBytes - 1};
  std::memset(block.get(), 1, bytes);
  const int eligible = eligibilityOf(reinterpret_cast<const void*>(inner));
  if (eligible < 0) GTEST_SKIP() << "this kernel's /proc/self/smaps does not show THPeligible";
  EXPECT_EQ(eligible, 1) << "the block's huge pages were not asked for";
}

}  // namespace
