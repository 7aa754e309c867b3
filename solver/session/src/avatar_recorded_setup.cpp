// The avatar as a raw recording stored it when the recording started: name, body, calibration,
// binding, solver parameters, integral state and props.
#include <algorithm>
#include <cstring>

#include "ck/base/bone_topology.h"
#include "ck/output/avatar_setup_record.h"
#include "ck/session/avatar.h"
#include "ck/solving/body_dimensions.h"

namespace ck {
namespace {

// The pose samples of the poses in the mask, appended to the body model's lists.
void copyPoseSamples(const AvatarSetupRecord& record, BodyModel& model) {
  for (int pose = 0; pose < AvatarSetupRecord::kPoseCount; ++pose) {
    // One bit per pose: a mask of 5 copies poses 0 and 2.
    if ((record.poseMask & (1 << pose)) == 0) continue;
    if (const auto* lists = record.QuaternionSamples(pose)) {
      // The smaller of the two counts bounds the loop, so a record with fewer bones leaves the
      // rest without new samples and one with more is cut off.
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
        for (const Eigen::Vector3f& v : (*lists)[static_cast<std::size_t>(bone)]) {
          model.AppendAccelerationSample(pose, bone, v);
        }
      }
    }
  }
}

}  // namespace

// Replays a record in dependency order: body and calibration, then the binding and solver
// parameters, and the props last, because their loop asks the new binding which slots have a
// sensor. The flags in has tell which optional sections to use.
void AvatarCalibration::ApplyRecordedSetup(const AvatarSetupRecord& record,
                                           const RecordedSetupContents& has) {
  BodyModel& model = *bodyModel_;
  model.SetForward(record.bodyForward);

  // The stored name need not end in a zero; its 31 characters always fit.
  char name[AvatarSetupRecord::kNameSize] = {};
  std::memcpy(name, record.name, sizeof name - 1);
  avatar_.SetName(name);
  AvatarSettings& settings = avatar_.Settings();
  settings.SetSensorCombinationMode(record.combinationMode);

  BodyDimensions dims;
  // These defaults stay in force when the record has no calibration samples, even if it claims
  // body dimensions.
  setDefaultBodyDimensions(dims);
  if (has.calibrationSamples) {
    ResetCalibrationSteps();
    avatar_.StoredFrames().SetRecordingRootPosition(record.rootPosition);
    SetCalibratedSteps(static_cast<std::uint32_t>(record.poseMask));
    copyPoseSamples(record, model);
    if (has.bodyDimensions) {
      dims = record.bodyDimensions;
    } else {
      AvatarSolving& solving = avatar_.Solving();
      // Without stored dimensions, the solver's current lengths serve as the base: the record
      // replaces the two segment lists, hip width and heel height stay, and the dimensions are
      // then derived from the result.
      PartLengths lengths = solving.Solver().Lengths();
      std::copy(record.segmentLengthsA.begin(), record.segmentLengthsA.end(), lengths.firstPart);
      std::copy(record.segmentLengthsB.begin(), record.segmentLengthsB.end(), lengths.secondPart);
      solving.SetPartLengths(lengths);
      dims = bodyDimensionsFromSegments(lengths.firstPart, lengths.secondPart, lengths.hipWidth,
                                        lengths.heelHeight);
    }
  }
  settings.SetBodyDimensions(dims);
  // Stands outside the branch so that a record without samples also passes on its pose mask.
  SetCalibratedSteps(static_cast<std::uint32_t>(record.poseMask));

  // Older files store fewer direction entries than bones: the others keep their defaults.
  const BoneVectors& primary = model.PrimaryDirections();
  const BoneVectors& secondary = model.SecondaryDirections();
  for (int bone = 0; bone < kBoneCount; ++bone) {
    const auto b = static_cast<std::size_t>(bone);
    // The two lists may differ in length. With 21 entries in A and 17 in B, bone 18 takes its
    // primary direction from A and keeps the model's secondary one, and bone 30 keeps both. Prop
    // bones are left out here, but not from the T-pose line below.
    if (!isPropBone(bone) && b < record.directionsA.size() && b < record.directionsB.size()) {
      model.SetBoneDirections(bone, record.directionsA[b], record.directionsB[b]);
    } else if (!isPropBone(bone) && b < record.directionsA.size()) {
      model.SetBoneDirections(bone, record.directionsA[b], secondary[b]);
    } else if (!isPropBone(bone) && b < record.directionsB.size()) {
      model.SetBoneDirections(bone, primary[b], record.directionsB[b]);
    }
    if (b < record.directionsC.size()) model.SetTPoseAcceleration(bone, record.directionsC[b]);
  }
  // The rotations are built from the directions, so this has to follow the loop.
  model.BuildBoneRotations();
  model.SetCalibrated(true);
  if (has.orthogonalDirections) model.OrthogonalizeBoneDirections();
  avatar_.Solving().ApplyCalibration();
  // Copies, taken after the optional orthogonalization, so the reference is set from the adjusted
  // directions and not from the raw recorded ones.
  const BoneVectors first = model.PrimaryDirections();
  const BoneVectors second = model.SecondaryDirections();
  SetCalibrationReference(first.data(), second.data());

  AvatarInput& input = avatar_.Input();
  input.ClearBinding();
  for (int bone = 0; bone < kBoneCount; ++bone) {
    const auto b = static_cast<std::size_t>(bone);
    input.BindSensor(bone, record.sensorIds[b]);
    input.SetAcceleratorType(bone, record.acceleratorTypes[b]);
  }
  // Also sends the recorded rate to the input, the solver, the BVH frame time and the prop
  // trackers.
  settings.SetSolverParams(record.solverParams);
  if (has.integralState) avatar_.Solving().SetSavedIntegralState(record.integralState);

  if (has.props) {
    AvatarProps& props = avatar_.Props();
    // The recorded props are packed without gaps, so they need an index of their own. With sensors
    // on slots 1 and 4, entry 0 goes to slot 1 and entry 1 to slot 4.
    std::size_t next = 0;
    for (int slot = 0; slot < kPropSlotCount; ++slot) {
      if (!input.Binding().HasSensor(kFirstPropBone + slot)) continue;
      // When either list runs out, the remaining slots keep their present setup.
      if (next >= record.propInfos.size() || next >= record.propInstallations.size()) break;
      PropPosition position;
      static_assert(sizeof position == sizeof record.propInstallations[next], "48 bytes each");
      std::memcpy(&position, &record.propInstallations[next], sizeof position);
      // The order of the three calls counts: the last one needs the parent from the first to find
      // where the joint goes, and the origin and lever from the second to build it.
      props.SetPropInfo(slot, record.propInfos[next]);
      props.SetPropInstallationPosition(slot, position);
      props.SetPropAsBvhPart(slot, 1);
      ++next;
    }
  }
}

}  // namespace ck
