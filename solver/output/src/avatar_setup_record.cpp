/*
 * Gives an avatar's set-up record its default state and hands out its calibration sample lists by
 * pose number. Construction runs Clear and then Init: the first drops the old lists, the second
 * sizes the per-bone lists to kBoneCount entries. After Clear or Release alone those lists are
 * empty, so indexing them by bone is invalid until Init has run again.
 */
#include "ck/output/avatar_setup_record.h"

#include <cstring>

#include "ck/solving/body_dimensions.h"
#include "ck/solving/body_model.h"
#include "ck/solving/kalman_params.h"

namespace ck {
namespace {

const Eigen::Vector3f kDefaultDirectionA{0, 0, 1};
const Eigen::Vector3f kDefaultDirectionB{0, -1, 0};
const Eigen::Vector3f kDefaultDirectionC{0, 0, 1};

template <typename T>
void refill(std::vector<std::vector<T>>& lists) {
  // Clearing first matters: resize alone would keep the samples already held by the existing
  // bones.
  lists.clear();
  lists.resize(kBoneCount);
}

}  // namespace

AvatarSetupRecord::AvatarSetupRecord() {
  Clear();
  Init();
}

void AvatarSetupRecord::Clear() {
  Release();
  // Init leaves bodyForward alone, so this is where a new record gets its zero vector.
  bodyForward = Eigen::Vector3f::Zero();
  rootPosition = Eigen::Vector3f::Zero();
  poseMask = 0;
}

void AvatarSetupRecord::Init() {
  std::memset(name, 0, sizeof name);
  setDefaultBodyDimensions(bodyDimensions);
  setDefaultKalmanParams(solverParams);
  combinationMode = kNoCombinationMode;
  rootPosition = Eigen::Vector3f::Zero();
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

// Only poses 0 and 1 have vector lists; poses 2 and 3 give null here although QuaternionSamples
// accepts them, so callers test each result separately.
std::vector<std::vector<Eigen::Vector3f>>* AvatarSetupRecord::VectorSamples(int pose) {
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
  // The cast is harmless because the non-const overload only picks a member's address and changes
  // nothing.
  return const_cast<AvatarSetupRecord*>(this)->QuaternionSamples(pose);
}

const std::vector<std::vector<Eigen::Vector3f>>* AvatarSetupRecord::VectorSamples(int pose) const {
  return const_cast<AvatarSetupRecord*>(this)->VectorSamples(pose);
}

}  // namespace ck
