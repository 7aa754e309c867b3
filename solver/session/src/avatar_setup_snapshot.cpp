/*
 * Copies avatar setups into records and puts part of them back. One function fills the full record
 * of a single avatar, from its name and calibration samples to the solver state and props. The
 * other two work as a pair on the whole manager and carry only accelerator types and sensor ids:
 * the first refills the snapshot, the second matches the number of avatars, writes the values back
 * and empties the snapshot. Each restore therefore needs a snapshot taken before it.
 */
#include "ck/session/avatar_setup_snapshot.h"

#include <cstring>

#include "ck/input/sensor_scale_table.h"
#include "ck/session/avatar.h"
#include "ck/session/multi_avatar_manager.h"
#include "ck/solving/body_model.h"

namespace ck {

// Expects a fresh record: directions are assigned, but pose samples and props are appended, so a
// second capture into the same record would hold them twice.
void captureAvatarSetup(Avatar& avatar, AvatarSetupRecord& record) {
  std::memset(record.name, 0, sizeof record.name);
  // The length is capped one below the array size, so the last byte keeps the zero from the memset
  // and a longer name is cut.
  std::memcpy(record.name, avatar.Name(), strnlen(avatar.Name(), sizeof record.name - 1));
  record.combinationMode = avatar.Settings().CombinationMode();
  for (int bone = 0; bone < kBoneCount; ++bone) {
    record.sensorIds[bone] = avatar.Input().Binding().SensorOfBone(bone);
    record.acceleratorTypes[bone] = GetSensorAcceleratorType(avatar.Input().ScaleTable(), bone);
  }
  const BodyModel& model = avatar.Calibration().GetBodyModel();
  {
    // A calibration finishing on the data thread writes these together.
    auto lock = model.Lock();
    record.bodyForward = model.Forward();
    const BoneVectors& primary = model.PrimaryDirections();
    const BoneVectors& secondary = model.SecondaryDirections();
    const BoneVectors& tPose = model.TPoseAccelerations();
    record.directionsA.assign(primary.begin(), primary.end());
    record.directionsB.assign(secondary.begin(), secondary.end());
    record.directionsC.assign(tPose.begin(), tPose.end());
  }
  // Keeps the four lowest step bits: steps 0x15 become mask 5, which stands for poses 0 and 2.
  record.poseMask = static_cast<int>(avatar.Calibration().CalibratedSteps() & 0xF);
  {
    for (int pose = 0; pose < AvatarSetupRecord::kPoseCount; ++pose) {
      if ((record.poseMask & (1 << pose)) == 0) continue;
      // Quaternion lists must exist for each pose in the mask, as the pointer is dereferenced at
      // once. Vector lists may be missing and are then skipped.
      auto& quaternions = *record.QuaternionSamples(pose);
      auto* vectors = record.VectorSamples(pose);
      for (int bone = 0; bone < kBoneCount; ++bone) {
        auto& list = quaternions[static_cast<std::size_t>(bone)];
        const int count = model.QuaternionSampleCount(pose, bone);
        for (int k = 0; k < count; ++k) list.push_back(model.QuaternionSampleAt(pose, bone, k));
        if (vectors == nullptr) continue;
        auto& vectorList = (*vectors)[static_cast<std::size_t>(bone)];
        const int vectorCount = model.AccelerationSampleCount(pose, bone);
        for (int k = 0; k < vectorCount; ++k) {
          vectorList.push_back(model.AccelerationSampleAt(pose, bone, k));
        }
      }
    }
  }
  record.boneCount = static_cast<int>(record.directionsA.size());
  avatar.Settings().GetBodyDimensions(&record.bodyDimensions);
  record.solverParams = *avatar.Settings().SolverParams();
  // Cleared beforehand, so bytes that the capture does not write are zero rather than leftovers.
  std::memset(&record.integralState, 0, sizeof record.integralState);
  avatar.Solving().CaptureSolverSnapshot(&record.rootPosition, &record.integralState);
  // One entry per prop bone with a sensor, as the avatar's prop slot describes it.
  for (int slot = 0; slot < kPropSlotCount; ++slot) {
    const int sensorId = record.sensorIds[static_cast<std::size_t>(kFirstPropBone + slot)];
    // Slots without a sensor get no entry, which packs the lists. A reader must walk the slots in
    // the same order and skip those without a sensor to match them up again.
    if (sensorId == 0) continue;
    PropInfo info{};
    avatar.Props().GetPropInfo(slot, &info);
    // The id from the binding replaces the one kept by the tracker, so the prop entry agrees with
    // the sensor list in this record.
    info.sensorId = sensorId;
    PropPosition installation{};
    avatar.Props().GetPropInstallationPosition(slot, &installation);
    record.propInfos.push_back(info);
    record.propInstallations.push_back(installation);
  }
}

void snapshotAvatarSetups(MultiAvatarManager& manager, AvatarSetupSnapshot& snapshot) {
  snapshot.records.clear();
  const int count = manager.AvatarCount();
  for (int i = 0; i < count; ++i) {
    const Avatar& avatar = *manager.AvatarAt(i);
    // These records are partial: beyond the two lists filled below, nothing is captured, so they
    // do not suit a full setup.
    auto record = std::make_unique<AvatarSetupRecord>();
    for (int bone = 0; bone < kBoneCount; ++bone) {
      record->acceleratorTypes[bone] = avatar.Input().ScaleTable().AcceleratorType(bone);
      record->sensorIds[bone] = avatar.Input().Binding().SensorOfBone(bone);
    }
    snapshot.records.push_back(std::move(record));
  }
  snapshot.avatarCount = count;
}

void restoreAvatarSetups(MultiAvatarManager& manager, AvatarSetupSnapshot& snapshot) {
  while (manager.AvatarCount() < snapshot.avatarCount) manager.CreateAvatar();
  // Surplus avatars are removed from the end, so the indexes of the remaining ones still match the
  // snapshot's records.
  while (manager.AvatarCount() > snapshot.avatarCount)
    manager.RemoveAvatar(manager.AvatarCount() - 1);
  for (int i = 0; i < snapshot.avatarCount && i < static_cast<int>(snapshot.records.size()); ++i) {
    Avatar& avatar = *manager.AvatarAt(i);
    const AvatarSetupRecord& record = *snapshot.records[i];
    for (int bone = 0; bone < kBoneCount; ++bone) {
      avatar.Input().SetAcceleratorType(bone, record.acceleratorTypes[bone]);
      // Bones that had no sensor are written as well, so a binding made since the snapshot is
      // overwritten.
      avatar.Input().BindSensor(bone, record.sensorIds[bone]);
    }
  }
  snapshot.records.clear();
  // The snapshot is used up. Restoring it again would find a count of 0 and remove avatars down to
  // none.
  snapshot.avatarCount = 0;
}

}  // namespace ck
