// One avatar's set-up kept outside the avatar: what a raw recording stores per avatar (name,
// binding, accelerator types, body dimensions, solver parameters, calibration results and
// samples, integral state, props). The session fills it from a live avatar.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "CkLib/ck_outputs.h"
#include "CkLib/ck_solver.h"
#include "ck/base/standard_bone_table.h"
#include "ck/base/vector_math.h"

namespace ck {

// One calibration quaternion sample {w, x, y, z}.
using QuaternionSample = std::array<float, 4>;

static_assert(sizeof(PropPosition) == 48, "installation record of 48 bytes");
static_assert(sizeof(PropInfo) == 40, "PropInfo record of 40 bytes");

struct AvatarSetupRecord {
  static constexpr int kNameSize = 32;
  static constexpr int kNoCombinationMode = 4;
  static constexpr int kPoseCount = 4;

  // Made cleared and initialised with the defaults.
  AvatarSetupRecord();

  // Empties every vector and zeroes forward direction, root position and pose mask.
  void Clear();
  // The defaults: empty name, combination mode 4, default body dimensions and solver
  // parameters, zero arrays, 167 default direction entries per set, 167 empty sample lists per
  // sample vector, no props. The bone count is left as it is.
  void Init();
  // Drops the direction sets, every sample list and the props.
  void Release();

  // Sample lists of a pose (0..3) by pose number; poses 2 and 3 have no vector samples (null).
  std::vector<std::vector<QuaternionSample>>* QuaternionSamples(int pose);
  std::vector<std::vector<Eigen::Vector3f>>* VectorSamples(int pose);
  const std::vector<std::vector<QuaternionSample>>* QuaternionSamples(int pose) const;
  const std::vector<std::vector<Eigen::Vector3f>>* VectorSamples(int pose) const;

  char name[kNameSize] = {};
  Eigen::Vector3f bodyForward = Eigen::Vector3f::Zero();
  int combinationMode = kNoCombinationMode;
  Eigen::Vector3f rootPosition = Eigen::Vector3f::Zero();
  int poseMask = 0;   // bit k: calibration pose k complete
  int boneCount = 0;  // entries of the direction sets stored in a raw file
  std::array<float, kSegmentCount> segmentLengthsA{};  // from older raw files
  std::array<float, kSegmentCount> segmentLengthsB{};
  BodyDimensions bodyDimensions{};
  std::array<int, kBoneCount> sensorIds{};
  std::array<int, kBoneCount> acceleratorTypes{};
  KalmanParams solverParams{};
  std::vector<Eigen::Vector3f> directionsA;
  std::vector<Eigen::Vector3f> directionsB;
  std::vector<Eigen::Vector3f> directionsC;
  // Calibration samples, one list per bone.
  std::vector<std::vector<QuaternionSample>> pose1Quaternions;
  std::vector<std::vector<Eigen::Vector3f>> pose1Vectors;
  std::vector<std::vector<QuaternionSample>> pose0Quaternions;
  std::vector<std::vector<Eigen::Vector3f>> pose0Vectors;
  std::vector<std::vector<QuaternionSample>> pose2Quaternions;
  std::vector<std::vector<QuaternionSample>> pose3Quaternions;
  IntegralState integralState{};
  std::vector<PropInfo> propInfos;
  std::vector<PropPosition> propInstallations;  // one per prop info, same order
};

}  // namespace ck
