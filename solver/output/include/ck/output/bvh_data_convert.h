// Turns one solved frame of an avatar into BVH channel values: per bone a position triple (cm) and
// a rotation triple (degrees, in the avatar's rotation order), in two tables indexed by bone.
//
// Solver frame: x left, y forward, z down (metres). BVH frame: x left, y up, z forward. A solver
// vector (x, y, z) is (x, -z, y) in BVH coordinates, a solver point (x, hip height - z, y).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "CkLib/ck_solver.h"
#include "ck/base/standard_bone_table.h"
#include "ck/base/vec3.h"
#include "ck/output/position_averager.h"
#include "ck/output/rotation_order.h"
#include "ck/solving/body_dimensions.h"
#include "ck/solving/neck_blend.h"

namespace ck {

class BodyModel;
class Kalmansteps;
class PropTracker;
class SensorBindingTable;

// What the converter reads of its avatar; none of it is owned.
struct ConverterLinks {
  Kalmansteps* solver = nullptr;
  const BodyModel* bodyModel = nullptr;
  const SensorBindingTable* binding = nullptr;
  const PropTracker* props = nullptr;  // seven slots, bones 160..166
  // The library's finger switches, read on every frame (null: anti-joint on, game mode off).
  const std::atomic<std::uint8_t>* fingerAntiJoint = nullptr;
  const std::atomic<int>* fingerGameMode = nullptr;
  const Vec3* boneOffsets = nullptr;  // the avatar's T-pose offsets by bone, cm
};

class BVHDataConvert {
 public:
  using Table3 = std::array<float[3], kBoneCount>;
  using Table4 = std::array<float[4], kBoneCount>;

  BVHDataConvert();
  BVHDataConvert(const BVHDataConvert&) = delete;
  BVHDataConvert& operator=(const BVHDataConvert&) = delete;

  // Links the avatar's objects and takes the solver's time step for the moving mode.
  void Link(const ConverterLinks& links);

  // One solved frame: 21 segment rows (position x, y, z in the solver frame, then three values
  // not used here) and the 167 global bone quaternions of the solver.
  void ConvertFrame(const double (*segments)[6], const float (*quaternions)[4]);

  void SetCombinationMode(int mode) { combinationMode_ = mode; }
  int CombinationMode() const { return combinationMode_; }
  void SetRotationOrder(int order) { rotationOrder_ = order; }
  // Turning displacement on gives the legs back to their sensors.
  void SetWithDisplacement(int flag);
  int WithDisplacement() const { return withDisplacement_; }
  // The converter's own copy of the bone lengths.
  void SetBodyDimensions(const BodyDimensions& dims);

  // Rotation of the whole output about the vertical (ignored before the converter is linked);
  // the next frame re-takes the origin.
  void SetFaceRotation(double radians);
  double GetFaceRotation() const { return faceAngle_; }
  // Offset added to the root position, given in centimetres, kept in metres.
  void SetAdjustPosition(float xCm, float yCm, float zCm);
  Vec3 GetAdjustPosition() const { return adjust_; }
  void EnableSpinWithOrigin(int flag) { spinWithOrigin_ = flag; }
  // Moving mode: the root advances at the moving speed against the body's lean; switching it
  // (on or off) clears the distance moved.
  void EnableMoving(int flag);
  void SetMovingSpeed(double speed) { movingSpeed_ = speed; }
  int Moving() const { return moving_; }
  void EnableSmoothing(bool on) { smoothing_ = on; }
  // Zero-out of an avatar's position: the output origin becomes zero.
  void ZeroOrigin() { origin_ = {}; }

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
  // Per body bone (0..20): its position in centimetres (not face-rotated) and its side direction.
  Vec3 GetBonePosition(int bone) const;
  Vec3 GetSecondBoneVector(int bone) const;
  bool LegSolutionValid(bool right) const { return right ? rightLeg_.valid : leftLeg_.valid; }

 private:
  struct LegSolution {
    Vec3 thigh;
    Vec3 shin;
    Vec3 normal;
    bool valid = false;
  };

  // Rotation side.
  void SegmentFrame(int bone, const float (*q)[4], Vec3& a, Vec3& b) const;
  void ComputeGlobalRotations(const float (*q)[4]);
  void ComputeLocalRotations();
  void ComputeEulerAngles();
  void ApplyFingerRules();
  void DistributeFingerCurl(int second, bool rightHand);
  void CopyMissingFingerCurls(int shift);
  void ApplyFingerGameMode();
  void ApplyDefaultFingerPose();
  bool Bound(int bone) const;

  // Position side.
  void ComputeSegmentPoints(const double (*segments)[6], const float (*q)[4]);
  void ComputePositions(const double (*segments)[6], const float (*q)[4]);
  Vec3 ApplyMoving(Vec3 root);
  void SolveLegs(const double (*segments)[6], const float (*q)[4]);
  void JointDisplacements(const float (*q)[4]);
  Vec3 ApplyFace(const Vec3& v) const;
  void FaceTimes(const float q[4], float out[4]) const;
  void TakeOriginIfReset(const Vec3& rotated, const Vec3& original);

  ConverterLinks links_;
  int combinationMode_ = 2;
  int rotationOrder_ = kDefaultRotationOrder;
  int withDisplacement_ = 0;

  double faceAngle_ = 0.0;
  float faceQuat_[4] = {1, 0, 0, 0};
  bool originReset_ = true;
  Vec3 origin_;
  int spinWithOrigin_ = 0;
  Vec3 adjust_;
  int moving_ = 0;
  Vec3 movingOffset_;
  double movingSpeed_ = 2.0;
  double step_ = 1.0 / 96;
  bool smoothing_ = false;

  SegmentLengths lengths_;  // the converter's own copy; zero until SetBodyDimensions

  std::array<Vec3, kSegmentCount> directions_{};
  std::array<Vec3, kSegmentCount> starts_{};
  std::array<Vec3, kSegmentCount> ends_{};
  Vec3 rightHipPoint_;
  Vec3 leftHipPoint_;
  Vec3 hipOffset_;
  LegSolution rightLeg_;
  LegSolution leftLeg_;
  std::array<Vec3, kBoneCount> bonePositions_{};
  std::array<Vec3, kBoneCount> sideDirections_{};
  PositionAverager averager_;

  Table3 positions_{};
  Table3 rotations_{};
  Table4 global_{};
  Table4 local_{};
};

}  // namespace ck
