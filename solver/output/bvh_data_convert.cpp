/*
 * Maps solver points to output coordinates: turn about z, subtract an origin, add an adjustment.
 * Setting the face rotation only marks the origin as due. The next converted point then fixes it
 * for the points that follow.
 */
#include "output/bvh_data_convert.h"

#include <cmath>

#include "core/quaternion.h"

namespace ck {

BVHDataConvert::BVHDataConvert() {
  for (auto& q : global_) Quaternion::Identity(q);
  for (auto& q : local_) Quaternion::Identity(q);
}

void BVHDataConvert::SetWithDisplacement(int flag) { withDisplacement_ = flag; }

void BVHDataConvert::SetFaceRotation(double radians) {
  faceAngle_ = radians;
  faceQuat_[0] = static_cast<float>(std::cos(-radians / 2));
  faceQuat_[1] = 0;
  faceQuat_[2] = 0;
  faceQuat_[3] = static_cast<float>(std::sin(-radians / 2));
  originReset_ = true;
}

void BVHDataConvert::SetAdjustPosition(float xCm, float yCm, float zCm) {
  adjust_ = {xCm / 100.0f, yCm / 100.0f, zCm / 100.0f};
}

// A reset already due stays due, so the next point can replace this zero.
void BVHDataConvert::ZeroOrigin() { origin_ = {}; }

Vec3 BVHDataConvert::ApplyFace(const Vec3& point) const {
  return Quaternion::Rotate(faceQuat_, point);
}

void BVHDataConvert::TakeOriginIfReset(const Vec3& rotated, const Vec3& original) {
  if (!originReset_) return;
  // Subtracting this difference returns the first point after a reset to its unrotated x and y;
  // with spin on, the turn shifts it.
  origin_ = spinWithOrigin_ ? Vec3{} : rotated - original;
  originReset_ = false;
}

Vec3 BVHDataConvert::ToOutputPosition(const Vec3& point, float hipHeight) {
  const Vec3 p = ApplyFace(point);
  TakeOriginIfReset(p, point);
  // Depth becomes height: hipHeight 0.9 and z 0.2 give 0.7 before adjustment.
  return {p.x - origin_.x + adjust_.x, hipHeight - p.z + adjust_.y, p.y - origin_.y + adjust_.z};
}

void BVHDataConvert::CopyPositionsFromOffsets(const Vec3 offsets[kBoneCount]) {
  for (int bone = 0; bone < kBoneCount; ++bone) {
    positions_[static_cast<std::size_t>(bone)][0] = offsets[bone].x;
    positions_[static_cast<std::size_t>(bone)][1] = offsets[bone].y;
    positions_[static_cast<std::size_t>(bone)][2] = offsets[bone].z;
  }
}

}  // namespace ck
