// The avatars of an opened raw recording: the manager's avatars are replaced by those the file
// stores, each with its name, binding, body, calibration, solver parameters, integral state and
// props as they stood when the recording started.
#include <algorithm>
#include <cstring>

#include "ck/session/avatar.h"
#include "ck/session/data_play_raw.h"
#include "ck/session/multi_avatar_manager.h"
#include "ck/solving/body_dimensions.h"

namespace ck {
namespace {

constexpr std::uint16_t kModernMajorLimit = 100;

struct FileVersion {
  std::uint16_t major;
  std::uint16_t minor;
  std::uint16_t revision;

  // Files from this revision on carry calibration samples and a root position.
  bool HasCalibrationSamples() const { return major < kModernMajorLimit && revision > 4444; }
  bool HasBodyDimensions() const { return revision >= 5129 && minor != 0; }
  bool NeedsOrthogonalDirections() const { return revision < 1006 || major > kModernMajorLimit; }
  bool HasIntegralState() const {
    return major < kModernMajorLimit && revision >= 6633 && revision != 6689;
  }
  bool HasProps() const { return major < kModernMajorLimit && revision >= 6744; }
};

// The pose samples of the poses in the mask, appended to the body model's lists.
void copyPoseSamples(const AvatarSetupRecord& record, BodyModel& model) {
  for (int pose = 0; pose < AvatarSetupRecord::kPoseCount; ++pose) {
    if ((record.poseMask & (1 << pose)) == 0) continue;
    if (const auto* lists = record.QuaternionSamples(pose)) {
      for (int bone = 0; bone < std::min<int>(kBoneCount, static_cast<int>(lists->size()));
           ++bone) {
        for (const QuaternionSample& q : (*lists)[static_cast<std::size_t>(bone)]) {
          model.AppendQuaternionSample(pose, bone, q.data());
        }
      }
    }
    if (const auto* lists = record.VectorSamples(pose)) {
      for (int bone = 0; bone < std::min<int>(kBoneCount, static_cast<int>(lists->size()));
           ++bone) {
        for (const Vec3& v : (*lists)[static_cast<std::size_t>(bone)]) {
          model.AppendAccelerationSample(pose, bone, v);
        }
      }
    }
  }
}

}  // namespace

void DataPlayRaw::SetupAvatarsFromFile() {
  const RawFileInfo& info = *reader_.Info();
  while (manager_.AvatarCount() > 0) manager_.RemoveAvatar(manager_.AvatarCount() - 1);
  while (manager_.AvatarCount() < info.avatarCount) manager_.CreateAvatar();
  avatarCount_ = info.avatarCount;
  recordSize_ = reader_.FrameLayout().stride;
  avatarByteInRecord_ = reader_.FrameLayout().avatarByteInRecord;
  SetFrequency(info.frequency);
  manager_.SetSensorSuitType(info.suitType);
  const auto& records = reader_.Avatars();
  for (int i = 0; i < avatarCount_ && i < static_cast<int>(records.size()); ++i) {
    SetupAvatar(*manager_.AvatarAt(i), *records[static_cast<std::size_t>(i)]);
  }
  manager_.RebindPlayer();
}

void DataPlayRaw::SetupAvatar(Avatar& avatar, const AvatarSetupRecord& record) {
  const FileVersion version{version_[0], version_[1], version_[3]};
  BodyModel& model = avatar.GetBodyModel();
  model.SetForward(record.bodyForward);

  // The stored name need not end in a zero.
  char name[AvatarSetupRecord::kNameSize] = {};
  std::memcpy(name, record.name, sizeof name - 1);
  avatar.SetName(name);
  avatar.SetSensorCombinationMode(record.combinationMode);

  BodyDimensions dims;
  setDefaultBodyDimensions(dims);
  if (version.HasCalibrationSamples()) {
    avatar.ResetCalibrationSteps();
    avatar.SetRecordingRootPosition(record.rootPosition);
    avatar.SetCalibratedSteps(static_cast<std::uint32_t>(record.poseMask));
    copyPoseSamples(record, model);
    if (version.HasBodyDimensions()) {
      dims = record.bodyDimensions;
    } else {
      Kalmansteps& solver = avatar.Solver();
      std::copy(record.segmentLengthsA.begin(), record.segmentLengthsA.end(), solver.firstPart);
      std::copy(record.segmentLengthsB.begin(), record.segmentLengthsB.end(), solver.secondPart);
      dims = bodyDimensionsFromSegments(solver.firstPart, solver.secondPart, solver.hipWidth,
                                        solver.heelHeight);
    }
  }
  avatar.SetBodyDimensions(dims);
  avatar.SetCalibratedSteps(static_cast<std::uint32_t>(record.poseMask));

  // Older files store fewer direction entries than bones: the others keep their defaults.
  const BoneVectors& primary = model.PrimaryDirections();
  const BoneVectors& secondary = model.SecondaryDirections();
  for (int bone = 0; bone < kBoneCount; ++bone) {
    const auto b = static_cast<std::size_t>(bone);
    if (!BodyModel::IsPropBone(bone) && b < record.directionsA.size() &&
        b < record.directionsB.size()) {
      model.SetBoneDirections(bone, record.directionsA[b], record.directionsB[b]);
    } else if (!BodyModel::IsPropBone(bone) && b < record.directionsA.size()) {
      model.SetBoneDirections(bone, record.directionsA[b], secondary[b]);
    } else if (!BodyModel::IsPropBone(bone) && b < record.directionsB.size()) {
      model.SetBoneDirections(bone, primary[b], record.directionsB[b]);
    }
    if (b < record.directionsC.size()) model.SetTPoseAcceleration(bone, record.directionsC[b]);
  }
  model.BuildBoneRotations();
  model.SetCalibrated(true);
  if (version.NeedsOrthogonalDirections()) model.OrthogonalizeBoneDirections();
  avatar.Solver().ApplyCalibration();
  const BoneVectors first = model.PrimaryDirections();
  const BoneVectors second = model.SecondaryDirections();
  avatar.SetCalibrationReference(first.data(), second.data());

  SensorBindingTable& binding = avatar.Binding();
  binding.Clear();
  for (int bone = 0; bone < kBoneCount; ++bone) {
    const auto b = static_cast<std::size_t>(bone);
    binding.Bind(bone, record.sensorIds[b]);
    avatar.ScaleTable().SetAcceleratorType(bone, record.acceleratorTypes[b]);
  }
  avatar.SetSolverParams(record.solverParams);
  if (version.HasIntegralState()) avatar.SavedIntegralState() = record.integralState;

  if (version.HasProps()) {
    std::size_t next = 0;
    for (int slot = 0; slot < kPropSlotCount; ++slot) {
      if (!binding.HasSensor(kFirstPropBone + slot)) continue;
      if (next >= record.propInfos.size() || next >= record.propInstallations.size()) break;
      PropPosition position;
      static_assert(sizeof position == sizeof record.propInstallations[next], "48 bytes each");
      std::memcpy(&position, &record.propInstallations[next], sizeof position);
      avatar.SetPropInfo(slot, record.propInfos[next]);
      avatar.SetPropInstallationPosition(slot, position);
      avatar.SetPropAsBvhPart(slot, 1);
      ++next;
    }
  }
}

}  // namespace ck
