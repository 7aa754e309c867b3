// One prop slot of an avatar: a sensor on a held or worn object hanging from a body bone. The
// tracker integrates the prop sensor's acceleration and pulls its position and velocity towards
// the motion of the parent segment that the solver computed.
#pragma once

#include <cstdint>

#include "CkLib/ck_outputs.h"
#include "ck/base/vector_math.h"

namespace ck {

class PropTracker {
 public:
  static constexpr int kNameSize = 32;

  explicit PropTracker(int bone);

  void SetFrequency(int hz);
  void SetRotationOrder(int order) { rotationOrder = order; }

  // One frame: the prop sensor's orientation {w, x, y, z}, acceleration and angular rate, and the
  // parent segment's position and velocity from the solver state.
  void Update(const float q[4], const float acc[3], const float gyro[3],
              const Eigen::Vector3f& parentPosition, const Eigen::Vector3f& parentVelocity);

  // Takes a measured installation: origin = a, point offset = c - a, lever length = |c - b|.
  void SetInstallation(const PropPosition& pos);

  double positionBlend = 0.95;
  double velocityBlend = 0.99;
  Eigen::Vector3f offsetDirection{0, 1, 0};
  Eigen::Vector3f worldOffset = Eigen::Vector3f::Zero();
  Eigen::Vector3f pointVelocity = Eigen::Vector3f::Zero();
  Eigen::Vector3f positionCorrection = Eigen::Vector3f::Zero();
  int rotationOrder = 1;
  char name[kNameSize] = {};
  int bone;
  int inBvh = 0;
  double leverLength = 1.0;
  int parentBone = -1;
  int sensorId = 0;
  Eigen::Vector3f pointOffset = Eigen::Vector3f::Zero();
  Eigen::Vector3f origin = Eigen::Vector3f::Zero();
  PropPosition installation{};
  double step = 1.0 / 96;
  Eigen::Vector3f velocity = Eigen::Vector3f::Zero();
  Eigen::Vector3f position = Eigen::Vector3f::Zero();
};

}  // namespace ck
