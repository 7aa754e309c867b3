// A solver wired as an avatar wires it, over a body whose sensors sit aligned with their bones,
// and input frames for simple motions of that body.
#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <vector>

#include "ck/input/sensor_binding_table.h"
#include "ck/input/sensor_scale_table.h"
#include "ck/solving/body_model.h"
#include "ck/solving/kalmansteps.h"
#include "ck/solving/segment_mass_table.h"

namespace testsupport {

// The directions of a body standing in the T pose whose every sensor frame is the world frame:
// the trunk and legs point down (depth), the arms sideways, the feet forward (y); left is +x.
ck::BodyCalibration alignedTPoseCalibration();

// 167 bone samples of one frame, in the sensor frames.
struct InputFrame {
  float quats[ck::kBoneCount][4];
  float acc[ck::kBoneCount][3];
  float rates[ck::kBoneCount][3];

  // Every bone at rest in its calibration orientation.
  InputFrame();
  // Bone turned by q (world frame) and accelerated by a (g, world frame, gravity excluded).
  void SetBone(int bone, const float q[4],
               const Eigen::Vector3f& acceleration = Eigen::Vector3f::Zero(),
               const Eigen::Vector3f& angularRate = Eigen::Vector3f::Zero());
  // All bones accelerated by the same extra acceleration (world frame, g).
  void AccelerateAll(const Eigen::Vector3f& acceleration);
};

// Rotation by angle (radians) about a unit axis.
std::array<float, 4> axisAngle(const Eigen::Vector3f& axis, float angle);

class SolverRig {
 public:
  // frequencyPause: the solver's pause after a frequency change.
  explicit SolverRig(std::chrono::milliseconds frequencyPause = std::chrono::milliseconds(0));
  ck::Kalmansteps& solver() { return *solver_; }
  ck::BodyModel& body() { return body_; }
  ck::SensorBindingTable& binding() { return binding_; }
  ck::SensorScaleTable& scale() { return scale_; }
  // Solves one frame with the next frame index.
  void Solve(const InputFrame& frame);
  int frameIndex() const { return frameIndex_; }
  Eigen::Vector3f Position(int segment) const;
  // The estimate published with the last frame (126 values).
  Eigen::VectorXd State() const { return solver_->Snapshot().Current(); }

 private:
  ck::BodyModel body_;
  ck::SensorBindingTable binding_;
  ck::SensorScaleTable scale_;
  ck::SegmentMassTable masses_;
  std::unique_ptr<ck::Kalmansteps> solver_;
  int frameIndex_ = 0;
};

}  // namespace testsupport
