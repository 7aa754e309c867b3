/*
 * Sets up a solver over an ideal body and feeds it synthetic frames. The calibration makes sensor
 * and world axes coincide, so an InputFrame starts with identity orientations and a reading of 1 g
 * along +z, which is down. Tests change bones in that frame, pass it to Solve and read the result
 * back from the solver's snapshot.
 */
#include "support/solver_rig.h"

#include <cmath>

#include "ck/base/quaternion.h"
#include "ck/solving/body_dimensions.h"
#include "ck/solving/kalman_params.h"

using namespace ck;

namespace testsupport {

BodyCalibration alignedTPoseCalibration() {
  BodyCalibration c;
  c.forward = {0, 1, 0};
  c.left = {1, 0, 0};
  const Eigen::Vector3f down{0, 0, 1}, left{1, 0, 0}, right{-1, 0, 0}, forward{0, 1, 0};
  // Every bone first gets the trunk and leg directions; the loops below override arms and feet, so
  // they must come later.
  for (int b = 0; b < kBoneCount; ++b) {
    c.primaryDirections[b] = down;
    c.secondaryDirections[b] = left;
    c.tPoseAccelerations[b] = down;
  }
  for (int b : {kRightShoulder, kRightArm, kRightForeArm, kRightHand}) {
    c.primaryDirections[b] = right;
    c.secondaryDirections[b] = forward;
  }
  for (int b : {kLeftShoulder, kLeftArm, kLeftForeArm, kLeftHand}) {
    c.primaryDirections[b] = left;
    c.secondaryDirections[b] = forward;
  }
  // Foot: primary along the foot, secondary to the left, so that secondary x primary is down.
  for (int b : {kRightFoot, kLeftFoot}) {
    c.primaryDirections[b] = forward;
    c.secondaryDirections[b] = left;
  }
  return c;
}

InputFrame::InputFrame() {
  for (int b = 0; b < kBoneCount; ++b) {
    toWxyz(Eigen::Quaternionf::Identity(), quats[b]);
    acc[b][0] = acc[b][1] = 0;
    acc[b][2] = 1;
    rates[b][0] = rates[b][1] = rates[b][2] = 0;
  }
}

// q must be a unit quaternion, since its conjugate serves as the inverse. A half turn about x with
// no motion makes the reading (0, 0, -1). Earlier values of the bone are replaced, including what
// AccelerateAll added.
void InputFrame::SetBone(int bone, const float q[4], const Eigen::Vector3f& acceleration,
                         const Eigen::Vector3f& angularRate) {
  for (int k = 0; k < 4; ++k) quats[bone][k] = q[k];
  const Eigen::Quaternionf inverse = fromWxyz(q).conjugate();
  // The sensor reads gravity plus the motion, in its own frame.
  const Eigen::Vector3f a = rotate(inverse, acceleration + Eigen::Vector3f{0, 0, 1});
  const Eigen::Vector3f w = rotate(inverse, angularRate);
  acc[bone][0] = a.x(), acc[bone][1] = a.y(), acc[bone][2] = a.z();
  rates[bone][0] = w.x(), rates[bone][1] = w.y(), rates[bone][2] = w.z();
}

// Each reading is turned to the world frame, increased and turned back with the bone's present
// orientation. Repeated calls add up; call it after SetBone.
void InputFrame::AccelerateAll(const Eigen::Vector3f& acceleration) {
  for (int b = 0; b < kBoneCount; ++b) {
    const Eigen::Quaternionf inverse = fromWxyz(quats[b]).conjugate();
    const Eigen::Vector3f world = rotate(fromWxyz(quats[b]), {acc[b][0], acc[b][1], acc[b][2]});
    const Eigen::Vector3f a = rotate(inverse, world + acceleration);
    acc[b][0] = a.x(), acc[b][1] = a.y(), acc[b][2] = a.z();
  }
}

// The order is w, x, y, z: a quarter turn about z gives about (0.707, 0, 0, 0.707).
std::array<float, 4> axisAngle(const Eigen::Vector3f& axis, float angle) {
  const float s = std::sin(angle / 2);
  return {std::cos(angle / 2), axis.x() * s, axis.y() * s, axis.z() * s};
}

// The solver is given addresses of this rig's members, so the rig must not be moved. They are
// declared before solver_ and therefore outlive it. The calibration is applied only once body,
// tables, parameters, masses and dimensions are in place.
SolverRig::SolverRig(std::chrono::milliseconds frequencyPause) {
  body_.Initialize();
  body_.SetCalibration(alignedTPoseCalibration());
  solver_ = std::make_unique<Kalmansteps>(frequencyPause);
  solver_->SetBodyModel(&body_);
  solver_->SetSensorTables(&scale_, &binding_);
  solver_->Initialize();
  solver_->SetKalmanParams(defaultKalmanParams());
  solver_->SetSegmentMassTable(&masses_);
  solver_->SetBodyDimensions(defaultBodyDimensions());
  solver_->ApplyCalibration();
  solver_->ClearIntegralState();
}

void SolverRig::Solve(const InputFrame& f) {
  // Indices start at 0 and rise by one per call, so frameIndex() is also the number of frames
  // passed in.
  solver_->SolveAndNotify(frameIndex_++, f.quats, f.acc, f.rates);
}

// Each segment takes six values, the position first: segment 2 reads entries 12 to 14. With 126
// values, segments run from 0 to 20; the index is not checked.
Eigen::Vector3f SolverRig::Position(int segment) const {
  const double* s = solver_->Snapshot().Current().data();
  return {static_cast<float>(s[6 * segment]), static_cast<float>(s[6 * segment + 1]),
          static_cast<float>(s[6 * segment + 2])};
}

}  // namespace testsupport
