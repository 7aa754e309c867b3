/*
 * Estimates how many more bytes the process can allocate, as the smallest of three figures: the
 * system's available memory plus free swap, and what is left under the address-space and data
 * limits. A source that cannot be read, or a limit that is not set, counts as unlimited.
 */
#include "ck/base/memory_room.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace ck {
namespace {

// Being the largest value, it drops out of std::min without a special case.
constexpr std::uint64_t kUnknown = std::numeric_limits<std::uint64_t>::max();

// The soft limit of a resource, or kUnknown when there is none.
std::uint64_t softLimit(int resource) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnknown;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

// The process's whole mapped size and its data (heap and stack) size, from /proc/self/statm.
bool usedBytes(std::uint64_t& mapped, std::uint64_t& data) {
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (file == nullptr) return false;
  unsigned long long pages[6] = {};
  // The fields count pages, not bytes: the first is the total size and the sixth is data plus
  // stack. At 4096 bytes a page, 1000 pages are 4096000 bytes.
  const int read = std::fscanf(file, "%llu %llu %llu %llu %llu %llu", &pages[0], &pages[1],
                               &pages[2], &pages[3], &pages[4], &pages[5]);
  std::fclose(file);
  if (read != 6) return false;
  const auto pageSize = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  mapped = pages[0] * pageSize;
  data = pages[5] * pageSize;
  return true;
}

// MemAvailable plus SwapFree from /proc/meminfo, or kUnknown.
std::uint64_t availableBytes() {
  std::FILE* file = std::fopen("/proc/meminfo", "r");
  if (file == nullptr) return kUnknown;
  char line[256];
  std::uint64_t available = kUnknown;
  std::uint64_t swapFree = 0;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    unsigned long long kilobytes = 0;
    if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1) available = kilobytes * 1024;
    if (std::sscanf(line, "SwapFree: %llu kB", &kilobytes) == 1) swapFree = kilobytes * 1024;
  }
  std::fclose(file);
  // Without a MemAvailable line the swap figure alone would look like the whole room, so the
  // result stays unknown.
  return available == kUnknown ? kUnknown : available + swapFree;
}

std::uint64_t leftOf(std::uint64_t limit, std::uint64_t used) {
  if (limit == kUnknown) return kUnknown;
  // Usage can already exceed a limit that was lowered later; the unsigned subtraction would then
  // wrap to a huge room.
  return limit > used ? limit - used : 0;
}

}  // namespace

std::uint64_t memoryRoomBytes() {
  std::uint64_t mapped = 0;
  std::uint64_t data = 0;
  std::uint64_t room = availableBytes();
  if (usedBytes(mapped, data)) {
    room = std::min(room, leftOf(softLimit(RLIMIT_AS), mapped));
    room = std::min(room, leftOf(softLimit(RLIMIT_DATA), data));
  }
  return room;
}

}  // namespace ck
