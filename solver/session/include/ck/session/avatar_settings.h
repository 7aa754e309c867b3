// An avatar's settings (combination mode, body dimensions, solver parameters, rates) and the
// queries of its last solved frame.
#pragma once

#include <atomic>
#include <optional>

#include "CkLib/ck_library.h"
#include "CkLib/ck_outputs.h"
#include "CkLib/ck_solver.h"
#include "ck/base/vector_math.h"
#include "ck/solving/kalman_params.h"

namespace ck {

class Avatar;
class MultiAvatarManager;

// Sensor combination modes: which part of the body carries sensors.
enum CombinationMode : int {
  kArmOnly = 0,
  kUpperBody = 1,
  kFullBody = 2,
  kLowerBody = 3,
};

class AvatarSettings final {
 public:
  AvatarSettings(Avatar& avatar, MultiAvatarManager& manager);
  AvatarSettings(const AvatarSettings&) = delete;
  AvatarSettings& operator=(const AvatarSettings&) = delete;

  int CombinationMode() const { return combinationMode_.load(); }
  void SetSensorCombinationMode(int mode);
  // Stores the dimensions, derives the hand scale and hands them to the solver.
  void SetBodyDimensions(const BodyDimensions& dims);
  // The dimensions as the solver's split gives them back.
  void GetBodyDimensions(BodyDimensions* out) const;
  // Palm length over the default palm: how much the finger bones are scaled.
  float HandScale() const { return handScale_; }
  // The dimensions as last set (the solver's split may differ slightly).
  const BodyDimensions& Dimensions() const { return bodyDimensions_; }

  void SetSolverParams(const KalmanParams& params);
  const KalmanParams* SolverParams();
  // Stiffness levels (0..1) turned into the solver's parameters.
  void SetJointStiffness(float stiffness);
  void SetStepStiffness(float stiffness);
  void SetStepConstraint(float level);
  void SetPDamping(float value);
  void SetSpineFactors(float factorA, float factorB);
  void SetFrequency(int hz);
  // The BVH file's frame time: that of the frames it receives (the data rate, halved in
  // half-frequency mode).
  void UpdateBvhFrameTime();
  int DataAcquisitionFrequency();
  float GroundHeight();
  void SetGroundHeight(float height);
  // 0 off, 1 and 2 the two modes of the solver's magnetic immunity; 3 or more: error 22.
  int SetMagneticImmuneLevel(int level);
  void SetMassShowing(int on) { massShowing_ = on; }
  int MassShowing() const { return massShowing_; }

  // Queries of the last solved frame and the skeleton.
  void GetCalculatedData(CalculatedData* out) const;
  Eigen::Vector3f GetCentreOfMass() const;
  void GetFeetPoints(FeetPoints* out) const;
  // Length of a bone of the skeleton; none for a prop slot without a sensor.
  std::optional<float> GetBoneLength(int bone);

 private:
  Avatar& avatar_;
  MultiAvatarManager& manager_;
  // Written by the client's setters, read on the frame road without the road lock: atomic.
  std::atomic<int> combinationMode_{kFullBody};
  BodyDimensions bodyDimensions_{};
  float handScale_ = 1.0f;
  // Set by the C interface from any thread; read by the outputs on the frame road.
  std::atomic<int> massShowing_{1};
};

}  // namespace ck
