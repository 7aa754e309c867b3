// One prop slot of an avatar: a sensor on a held or worn object hanging from a body bone. The
// tracker integrates the prop sensor's acceleration and pulls its position and velocity towards
// the motion of the parent segment that the solver computed.
#pragma once

#include <cstdint>

#include "CkLib/ck_outputs.h"
#include "ck/base/vec3.h"

namespace ck {

class PropTracker {
 public:
  static constexpr int kNameSize = 32;

  explicit PropTracker(int bone);

  void SetFrequency(int hz);
  void SetRotationOrder(int order) { rotationOrder = order; }

  // One frame: the prop sensor's orientation {w, x, y, z}, acceleration and angular rate, and the
  // parent segment's position and velocity from the solver state.
  void Update(const float q[4], const float acc[3], const float gyro[3], const Vec3& parentPosition,
              const Vec3& parentVelocity);

  // Takes a measured installation: origin = a, point offset = c - a, lever length = |c - b|.
  void SetInstallation(const PropPosition& pos);

  double positionBlend = 0.95;
  double velocityBlend = 0.99;
  Vec3 offsetDirection{0, 1, 0};
  Vec3 worldOffset{};
  Vec3 pointVelocity{};
  Vec3 positionCorrection{};
  int rotationOrder = 1;
  char name[kNameSize] = {};
  int bone;
  int inBvh = 0;
  double leverLength = 1.0;
  int parentBone = -1;
  int sensorId = 0;
  Vec3 pointOffset{};
  Vec3 origin{};
  PropPosition installation{};
  double step = 1.0 / 96;
  Vec3 velocity{};
  Vec3 position{};
};

}  // namespace ck
