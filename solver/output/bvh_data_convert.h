// Turns one solved frame of an avatar into BVH channel values: per bone a position triple (cm) and
// a rotation triple (degrees, in the avatar's rotation order), in two tables indexed by bone.
#pragma once

#include <array>

#include "core/vec3.h"
#include "output/rotation_order.h"
#include "solving/standard_bone_table.h"

namespace ck {

class BVHDataConvert {
 public:
  BVHDataConvert();
  virtual ~BVHDataConvert() = default;
  BVHDataConvert(const BVHDataConvert&) = delete;
  BVHDataConvert& operator=(const BVHDataConvert&) = delete;

  void SetCombinationMode(int mode) { combinationMode_ = mode; }
  int CombinationMode() const { return combinationMode_; }
  void SetRotationOrder(int order) { rotationOrder_ = order; }
  int RotationOrder() const { return rotationOrder_; }
  void SetWithDisplacement(int flag);
  int WithDisplacement() const { return withDisplacement_; }

  // Rotation of the whole output about the vertical; the next frame re-takes the origin.
  void SetFaceRotation(double radians);
  double GetFaceRotation() const { return faceAngle_; }
  // Offset added to the root position, given in centimetres, kept in metres.
  void SetAdjustPosition(float xCm, float yCm, float zCm);
  Vec3 GetAdjustPosition() const { return adjust_; }
  void EnableSpinWithOrigin(int flag) { spinWithOrigin_ = flag; }
  // Zero-out of an avatar's position: the output origin becomes zero.
  void ZeroOrigin();

  // A point of the solver frame in output coordinates (metres): face-rotated, origin removed,
  // adjusted, the depth turned into a height above the ground at hipHeight.
  Vec3 ToOutputPosition(const Vec3& point, float hipHeight);

  // Arm-only and upper-body modes: the position channels are the T-pose offsets.
  void CopyPositionsFromOffsets(const Vec3 offsets[kBoneCount]);

  const float (*PositionTable() const)[3] { return positions_.data(); }
  const float (*RotationTable() const)[3] { return rotations_.data(); }
  const float (*GlobalRotations() const)[4] { return global_.data(); }
  const float (*LocalRotations() const)[4] { return local_.data(); }
  float (*MutablePositionTable())[3] { return positions_.data(); }
  float (*MutableRotationTable())[3] { return rotations_.data(); }

 private:
  Vec3 ApplyFace(const Vec3& point) const;
  // Takes the origin from a face-rotated point and its unrotated original when a reset is due.
  void TakeOriginIfReset(const Vec3& rotated, const Vec3& original);

  int combinationMode_ = 2;
  int rotationOrder_ = kDefaultRotationOrder;
  int withDisplacement_ = 0;
  double faceAngle_ = 0.0;
  float faceQuat_[4] = {1, 0, 0, 0};
  bool originReset_ = true;
  Vec3 origin_;
  int spinWithOrigin_ = 0;
  Vec3 adjust_;

  std::array<float[3], kBoneCount> positions_{};
  std::array<float[3], kBoneCount> rotations_{};
  std::array<float[4], kBoneCount> global_{};
  std::array<float[4], kBoneCount> local_{};
};

}  // namespace ck
