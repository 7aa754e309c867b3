/*
 * Integrates a prop's acceleration into velocity and position, and at each update pulls both
 * towards the parent it is attached to. SetInstallation supplies the lever length and SetFrequency
 * the time step that Update relies on.
 */
#include "ck/solving/prop_tracker.h"

#include "ck/base/quaternion.h"

namespace ck {
namespace {

Eigen::Vector3f toVec3(const float v[3]) { return {v[0], v[1], v[2]}; }
Eigen::Vector3f toVec3(const CkVec3& v) { return {v.x, v.y, v.z}; }

}  // namespace

PropTracker::PropTracker(int bone_) : bone(bone_) {}

void PropTracker::SetFrequency(int hz) {
  // A rate of zero or below leaves the previous step in place.
  if (hz > 0) step = 1.0 / hz;
}

void PropTracker::SetInstallation(const PropPosition& pos) {
  installation = pos;
  origin = toVec3(pos.a);
  pointOffset = toVec3(pos.c) - toVec3(pos.a);
  leverLength = length(toVec3(pos.c) - toVec3(pos.b));
}

void PropTracker::Update(const float q[4], const float acc[3], const float gyro[3],
                         const Eigen::Vector3f& parentPosition,
                         const Eigen::Vector3f& parentVelocity) {
  const Eigen::Vector3f a = rotate(fromWxyz(q), toVec3(acc));
  const Eigen::Vector3f g = rotate(fromWxyz(q), toVec3(gyro));
  worldOffset = rotate(fromWxyz(q), offsetDirection);
  const float h = static_cast<float>(step);
  const Eigen::Vector3f lever = -static_cast<float>(leverLength) * worldOffset;

  velocity += h * a;
  pointVelocity = velocity + g.cross(lever);
  // velocityBlend is the share of the integrated velocity that is kept: 1 ignores the parent, 0
  // makes the attached point move exactly with it.
  velocity += static_cast<float>(1.0 - velocityBlend) * (parentVelocity - pointVelocity);
  position += h * velocity;
  positionCorrection = static_cast<float>(positionBlend) * h * (pointVelocity - parentVelocity);
  // With positionBlend 0 this sets position to parentPosition + lever, so position - lever lands
  // on the parent; with 1 the integrated position stays.
  position += static_cast<float>(1.0 - positionBlend) *
              (parentPosition + positionCorrection - (position - lever));
}

}  // namespace ck
