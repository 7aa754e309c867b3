#include "ck/solving/prop_tracker.h"

#include "ck/base/quaternion.h"

namespace ck {
namespace {

Vec3 toVec3(const float v[3]) { return {v[0], v[1], v[2]}; }
Vec3 toVec3(const CkVec3& v) { return {v.x, v.y, v.z}; }

}  // namespace

PropTracker::PropTracker(int bone_) : bone(bone_) {}

void PropTracker::SetFrequency(int hz) {
  if (hz > 0) step = 1.0 / hz;
}

void PropTracker::SetInstallation(const PropPosition& pos) {
  installation = pos;
  origin = toVec3(pos.a);
  pointOffset = toVec3(pos.c) - toVec3(pos.a);
  leverLength = length(toVec3(pos.c) - toVec3(pos.b));
}

void PropTracker::Update(const float q[4], const float acc[3], const float gyro[3],
                         const Vec3& parentPosition, const Vec3& parentVelocity) {
  const Vec3 a = Quaternion::Rotate(q, toVec3(acc));
  const Vec3 g = Quaternion::Rotate(q, toVec3(gyro));
  worldOffset = Quaternion::Rotate(q, offsetDirection);
  const float h = static_cast<float>(step);
  const Vec3 lever = -static_cast<float>(leverLength) * worldOffset;

  velocity += h * a;
  pointVelocity = velocity + cross(g, lever);
  velocity += static_cast<float>(1.0 - velocityBlend) * (parentVelocity - pointVelocity);
  position += h * velocity;
  positionCorrection = static_cast<float>(positionBlend) * h * (pointVelocity - parentVelocity);
  position += static_cast<float>(1.0 - positionBlend) *
              (parentPosition + positionCorrection - (position - lever));
}

}  // namespace ck
