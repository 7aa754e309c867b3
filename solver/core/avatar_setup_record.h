// One avatar's set-up kept outside the avatar: the snapshot of the live avatars while a raw file
// is processed, restored when real-time work returns.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "solving/standard_bone_table.h"

namespace ck {

class MultiAvatarManager;

struct AvatarSetupRecord {
  std::array<int, kBoneCount> sensorIds{};
  std::array<int, kBoneCount> acceleratorTypes{};
};

struct AvatarSetupSnapshot {
  std::vector<std::unique_ptr<AvatarSetupRecord>> records;
  int avatarCount = 0;

  bool Empty() const { return records.empty(); }
};

// Fills one record per avatar with its accelerator types and bound sensor ids.
void snapshotAvatarSetups(MultiAvatarManager& manager, AvatarSetupSnapshot& snapshot);

// Creates or removes avatars (from the end) until the count matches the snapshot, re-applies every
// saved accelerator type and sensor id, then empties the snapshot.
void restoreAvatarSetups(MultiAvatarManager& manager, AvatarSetupSnapshot& snapshot);

}  // namespace ck
