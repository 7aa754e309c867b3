// A live avatar's set-up copied into the record a raw recording stores, and the snapshot of the
// live avatars while a raw file is processed, restored when real-time work returns.
#pragma once

#include <memory>
#include <vector>

#include "ck/output/avatar_setup_record.h"

namespace ck {

class Avatar;
class MultiAvatarManager;

// The set-up of a live avatar, as a raw recording stores it at the moment recording starts.
void captureAvatarSetup(Avatar& avatar, AvatarSetupRecord& record);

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
