#include "core/avatar_setup_record.h"

#include "core/avatar.h"
#include "core/multi_avatar_manager.h"

namespace ck {

void snapshotAvatarSetups(MultiAvatarManager& manager, AvatarSetupSnapshot& snapshot) {
  snapshot.records.clear();
  const int count = manager.AvatarCount();
  for (int i = 0; i < count; ++i) {
    const Avatar& avatar = *manager.AvatarAt(i);
    auto record = std::make_unique<AvatarSetupRecord>();
    for (int bone = 0; bone < kBoneCount; ++bone) {
      record->acceleratorTypes[bone] = avatar.ScaleTable().AcceleratorType(bone);
      record->sensorIds[bone] = avatar.Binding().SensorOfBone(bone);
    }
    snapshot.records.push_back(std::move(record));
  }
  snapshot.avatarCount = count;
}

void restoreAvatarSetups(MultiAvatarManager& manager, AvatarSetupSnapshot& snapshot) {
  while (manager.AvatarCount() < snapshot.avatarCount) manager.CreateAvatar();
  while (manager.AvatarCount() > snapshot.avatarCount)
    manager.RemoveAvatar(manager.AvatarCount() - 1);
  for (int i = 0; i < snapshot.avatarCount && i < static_cast<int>(snapshot.records.size()); ++i) {
    Avatar& avatar = *manager.AvatarAt(i);
    const AvatarSetupRecord& record = *snapshot.records[i];
    for (int bone = 0; bone < kBoneCount; ++bone) {
      avatar.ScaleTable().SetAcceleratorType(bone, record.acceleratorTypes[bone]);
      avatar.Binding().Bind(bone, record.sensorIds[bone]);
    }
  }
  snapshot.records.clear();
  snapshot.avatarCount = 0;
}

}  // namespace ck
