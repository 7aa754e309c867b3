/*
 * Copies avatar set-ups into records that live outside the avatars, along two separate paths. One
 * fills a full record from a single avatar: binding, directions, calibration samples, solver state
 * and props. The other saves only sensor ids and accelerator types for the whole avatar list and
 * later writes them back, using up the snapshot. Per-bone lists are indexed by bone number, so
 * they must hold kBoneCount entries before samples are stored.
 */
#include "core/avatar_setup_record.h"

#include <cstring>

#include "core/avatar.h"
#include "core/multi_avatar_manager.h"
#include "output/sensor_scale_table.h"
#include "solving/body_dimensions.h"
#include "solving/body_model.h"
#include "solving/kalman_params.h"

namespace ck {
namespace {

constexpr Vec3 kDefaultDirectionA{0, 0, 1};
constexpr Vec3 kDefaultDirectionB{0, -1, 0};
constexpr Vec3 kDefaultDirectionC{0, 0, 1};

template <typename T>
void refill(std::vector<std::vector<T>>& lists) {
  // Clearing first matters: resize alone would keep the samples already stored for existing bones.
  lists.clear();
  lists.resize(kBoneCount);
}

}  // namespace

AvatarSetupRecord::AvatarSetupRecord() {
  Clear();
  Init();
}

// Leaves the per-bone lists with no entries at all, so Init must run before samples can be stored
// by bone again.
void AvatarSetupRecord::Clear() {
  Release();
  bodyForward = Vec3{};
  rootPosition = Vec3{};
  poseMask = 0;
}

void AvatarSetupRecord::Init() {
  std::memset(name, 0, sizeof name);
  setDefaultBodyDimensions(bodyDimensions);
  setDefaultKalmanParams(solverParams);
  combinationMode = kNoCombinationMode;
  rootPosition = Vec3{};
  poseMask = 0;
  segmentLengthsA.fill(0);
  segmentLengthsB.fill(0);
  sensorIds.fill(0);
  acceleratorTypes.fill(0);
  directionsA.assign(kBoneCount, kDefaultDirectionA);
  directionsB.assign(kBoneCount, kDefaultDirectionB);
  directionsC.assign(kBoneCount, kDefaultDirectionC);
  refill(pose1Quaternions);
  refill(pose1Vectors);
  refill(pose0Quaternions);
  refill(pose0Vectors);
  refill(pose2Quaternions);
  refill(pose3Quaternions);
  propInfos.clear();
  propInstallations.clear();
}

void AvatarSetupRecord::Release() {
  directionsA.clear();
  directionsB.clear();
  directionsC.clear();
  pose1Quaternions.clear();
  pose1Vectors.clear();
  pose0Quaternions.clear();
  pose0Vectors.clear();
  pose2Quaternions.clear();
  pose3Quaternions.clear();
  propInfos.clear();
  propInstallations.clear();
}

// The pointer refers to a member of this record and is null for a pose outside 0 to 3.
std::vector<std::vector<QuaternionSample>>* AvatarSetupRecord::QuaternionSamples(int pose) {
  switch (pose) {
    case 0:
      return &pose0Quaternions;
    case 1:
      return &pose1Quaternions;
    case 2:
      return &pose2Quaternions;
    case 3:
      return &pose3Quaternions;
    default:
      return nullptr;
  }
}

// Only poses 0 and 1 keep vectors; poses 2 and 3 give null, which callers must test.
std::vector<std::vector<Vec3>>* AvatarSetupRecord::VectorSamples(int pose) {
  switch (pose) {
    case 0:
      return &pose0Vectors;
    case 1:
      return &pose1Vectors;
    default:
      return nullptr;
  }
}

const std::vector<std::vector<QuaternionSample>>* AvatarSetupRecord::QuaternionSamples(
    int pose) const {
  // The non-const overload only picks a member's address, so the cast changes nothing, and the
  // result is const again on return.
  return const_cast<AvatarSetupRecord*>(this)->QuaternionSamples(pose);
}

const std::vector<std::vector<Vec3>>* AvatarSetupRecord::VectorSamples(int pose) const {
  return const_cast<AvatarSetupRecord*>(this)->VectorSamples(pose);
}

// Samples and props are appended, so the record must be freshly constructed or reset with Init;
// otherwise entries of an earlier capture stay in front of the new ones.
void captureAvatarSetup(Avatar& avatar, AvatarSetupRecord& record) {
  std::memset(record.name, 0, sizeof record.name);
  // Copying at most one byte less than the zeroed buffer keeps the name terminated.
  std::memcpy(record.name, avatar.Name(), strnlen(avatar.Name(), sizeof record.name - 1));
  record.combinationMode = avatar.CombinationMode();
  for (int bone = 0; bone < kBoneCount; ++bone) {
    record.sensorIds[bone] = avatar.Binding().SensorOfBone(bone);
    record.acceleratorTypes[bone] = GetSensorAcceleratorType(avatar.ScaleTable(), bone);
  }
  const BodyModel& model = avatar.GetBodyModel();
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
  // Bit p stands for pose p. Steps of 0x15 give a mask of 5, so poses 0 and 2 are copied below,
  // pose 2 with quaternions only.
  record.poseMask = static_cast<int>(avatar.CalibratedSteps() & 0xF);
  {
    for (int pose = 0; pose < AvatarSetupRecord::kPoseCount; ++pose) {
      if ((record.poseMask & (1 << pose)) == 0) continue;
      // The mask holds bits 0 to 3 only, so a pose that gets here has a quaternion list and the
      // pointer is not null.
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
  avatar.GetBodyDimensions(&record.bodyDimensions);
  record.solverParams = *avatar.SolverParams();
  // Bytes that the capture call does not write then read as zero.
  std::memset(&record.integralState, 0, sizeof record.integralState);
  avatar.CaptureSolverSnapshot(&record.rootPosition, &record.integralState);
  // One entry per prop bone with a sensor, as the avatar's prop slot describes it.
  for (int slot = 0; slot < kPropSlotCount; ++slot) {
    const int sensorId = record.sensorIds[static_cast<std::size_t>(kFirstPropBone + slot)];
    // Id 0 means no sensor. Skipped slots leave no gap: with sensors on slots 1 and 4 only, the
    // entries are 0 and 1, so an entry's index is not its slot.
    if (sensorId == 0) continue;
    PropInfo info{};
    avatar.GetPropInfo(slot, &info);
    // Set after the slot is read, so the entry agrees with the sensorIds captured above.
    info.sensorId = sensorId;
    PropPosition installation{};
    avatar.GetPropInstallationPosition(slot, &installation);
    // Both lists grow together; entry i in each describes the same prop.
    record.propInfos.push_back(info);
    record.propInstallations.push_back(installation);
  }
}

void snapshotAvatarSetups(MultiAvatarManager& manager, AvatarSetupSnapshot& snapshot) {
  snapshot.records.clear();
  const int count = manager.AvatarCount();
  for (int i = 0; i < count; ++i) {
    const Avatar& avatar = *manager.AvatarAt(i);
    // Fields other than the two arrays filled below keep their Init defaults and do not describe
    // the avatar.
    auto record = std::make_unique<AvatarSetupRecord>();
    for (int bone = 0; bone < kBoneCount; ++bone) {
      record->acceleratorTypes[bone] = avatar.ScaleTable().AcceleratorType(bone);
      record->sensorIds[bone] = avatar.Binding().SensorOfBone(bone);
    }
    snapshot.records.push_back(std::move(record));
  }
  snapshot.avatarCount = count;
}

// An emptied snapshot has a count of 0, so restoring it would remove all avatars; test Empty()
// first. Names, modes and calibration are not written back.
void restoreAvatarSetups(MultiAvatarManager& manager, AvatarSetupSnapshot& snapshot) {
  while (manager.AvatarCount() < snapshot.avatarCount) manager.CreateAvatar();
  // Removing from the end leaves the lower indices, which pair avatars with records, unchanged.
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
