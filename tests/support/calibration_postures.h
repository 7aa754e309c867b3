// Sensor orientations of an actor standing in the calibration postures, for calibration tests.
//
// Every sensor is mounted on its bone so that the default body model describes it: its primary
// direction lies along the bone and its secondary direction across it as the A-pose rules expect
// of a body facing +y. The posture then turns the bones, and the whole actor is turned about the
// vertical by a yaw angle.
#pragma once

#include <array>

#include "ck/base/standard_bone_table.h"
#include "ck/base/vector_math.h"

namespace testsupport {

struct PostureFrame {
  float quaternions[ck::kBoneCount][4];  // sensor orientations {w, x, y, z} in the world frame
  Eigen::Vector3f accelerations[ck::kBoneCount];  // gravity as each sensor reads it, in g
};

// Pose 0 T pose, 1 A pose, 2 S pose (knees bent), 3 head bent forward onto the chest; any other
// number stands upright as in the A pose. yawDegrees turns the actor about the vertical, its
// forward direction +y turning towards +x.
PostureFrame posture(int pose, double yawDegrees);

// The forward direction of an actor turned by yawDegrees.
Eigen::Vector3f forwardOfYaw(double yawDegrees);

// The sensor-frame primary and secondary directions that the mounting realises (the default
// table's, with the secondary made orthogonal to the primary).
Eigen::Vector3f mountedPrimary(int bone);
Eigen::Vector3f mountedSecondary(int bone);

// Angle in degrees between two directions.
double angleBetween(const Eigen::Vector3f& a, const Eigen::Vector3f& b);

}  // namespace testsupport
