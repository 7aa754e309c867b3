// Exports of the body measurements and the standard bone table.
#include <cstring>
#include <mutex>

#include "CkLib.h"
#include "api/library_frame.h"
#include "solving/body_dimensions.h"

using namespace ck;

extern "C" {

// The array is static, so the pointer outlives the call and the caller must not free it. Each call
// refills the same array under the lock.
CKLIB_API const StandardBoneEntry* CkGetStandardBoneTable(void) {
  clearLastError();
  static StandardBoneEntry table[kBoneCount];
  static std::mutex tableMutex;
  std::lock_guard<std::mutex> lock(tableMutex);
  const SegmentLengths lengths = toSegmentLengths(defaultBodyDimensions());
  for (int i = 0; i < kBoneCount; ++i) {
    const StandardBone& row = standardBoneTable()[static_cast<std::size_t>(i)];
    StandardBoneEntry& entry = table[i];
    std::memset(&entry, 0, sizeof entry);
    entry.index = row.index;
    // The memset zeroed the entry, so copying at most size - 1 characters leaves the name
    // terminated; a longer name is cut.
    std::strncpy(entry.name, row.name, sizeof entry.name - 1);
    entry.defaultLength = lengths.firstPart[static_cast<std::size_t>(i)] +
                          lengths.secondPart[static_cast<std::size_t>(i)];
  }
  return table;
}

}  // extern "C"
