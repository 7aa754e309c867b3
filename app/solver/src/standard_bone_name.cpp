#include "tlcore/solver/standard_bone_name.h"

#include <mutex>
#include <vector>

#include "CkLib.h"
#include "tlcore/solver/records.h"

namespace tlcore {
namespace solver {

std::string StandardBoneName(int index) {
  // Read once from the library's table, which needs no running library.
  static std::vector<std::string> names;
  static std::once_flag read;
  std::call_once(read, [] {
    const StandardBoneEntry* table = CkGetStandardBoneTable();
    for (int bone = 0; table != nullptr && bone < kStandardBoneCount; ++bone) {
      names.emplace_back(table[bone].name);
    }
  });
  if (index < 0 || index >= static_cast<int>(names.size())) return std::string();
  return names[static_cast<std::size_t>(index)];
}

}  // namespace solver
}  // namespace tlcore
