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
#include "ck/base/bone_topology.h"
#include "ck/base/quaternion.h"
#include "ck/base/standard_bone_table.h"
#include "ck/output/bits_memo.h"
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
  const Kalmansteps* solver = nullptr;
  const BodyModel* bodyModel = nullptr;
  const SensorBindingTable* binding = nullptr;
  const PropTracker* props = nullptr;  // seven slots, bones 160..166
  // The library's finger switches, read on every frame (null: anti-joint on, game mode off).
  const std::atomic<std::uint8_t>* fingerAntiJoint = nullptr;
  const std::atomic<int>* fingerGameMode = nullptr;
  const Eigen::Vector3f* boneOffsets = nullptr;  // the avatar's T-pose offsets by bone, cm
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
  Eigen::Vector3f GetAdjustPosition() const { return adjust_; }
  void EnableSpinWithOrigin(int flag) { spinWithOrigin_ = flag; }
  // Moving mode: the root advances at the moving speed against the body's lean; switching it
  // (on or off) clears the distance moved.
  void EnableMoving(int flag);
  void SetMovingSpeed(double speed) { movingSpeed_ = speed; }
  int Moving() const { return moving_; }
  void EnableSmoothing(bool on) { smoothing_ = on; }
  // Zero-out of an avatar's position: the output origin becomes zero.
  void ZeroOrigin() { origin_.setZero(); }

  // A point of the solver frame in output coordinates (metres): face-rotated, origin removed,
  // adjusted, the depth turned into a height above the ground at hipHeight.
  Eigen::Vector3f ToOutputPosition(const Eigen::Vector3f& point, float hipHeight);

  // Arm-only and upper-body modes: the position channels are the T-pose offsets.
  void CopyPositionsFromOffsets(const Eigen::Vector3f offsets[kBoneCount]);

  const float (*PositionTable() const)[3] { return positions_.data(); }
  const float (*RotationTable() const)[3] { return rotations_.data(); }
  const float (*GlobalRotations() const)[4] { return global_.data(); }
  const float (*LocalRotations() const)[4] { return local_.data(); }
  float (*MutablePositionTable())[3] { return positions_.data(); }
  float (*MutableRotationTable())[3] { return rotations_.data(); }
  // Per body bone (0..20): its position in centimetres (not face-rotated) and its side direction.
  Eigen::Vector3f GetBonePosition(int bone) const;
  Eigen::Vector3f GetSecondBoneVector(int bone) const;
  bool LegSolutionValid(bool right) const { return right ? rightLeg_.valid : leftLeg_.valid; }

 private:
  struct LegSolution {
    Eigen::Vector3f thigh = Eigen::Vector3f::Zero();
    Eigen::Vector3f shin = Eigen::Vector3f::Zero();
    Eigen::Vector3f normal = Eigen::Vector3f::Zero();
    bool valid = false;
  };

  // Rotation side.
  void SegmentFrame(int bone, const float (*q)[4], Eigen::Vector3f& a, Eigen::Vector3f& b) const;
  void ComputeGlobalRotations(const float (*q)[4]);
  // Fingers and props: no leg solution, no blending.
  void GlobalRotationOfLimbEnd(int bone, const float q[4]);
  void ComputeLocalRotations();
  void ComputeEulerAngles();
  void BodyAngles(int bone, float out[3]);
  void ApplyFingerRules();
  void ThumbRule(int shift);
  void DistributeFingerCurl(int second, bool rightHand);
  void CopyMissingFingerCurls(int shift);
  void ApplyFingerGameMode();
  void MarkPosedFingers();
  void ApplyDefaultFingerPose();
  bool Bound(int bone) const;
  bool Posed(int bone) const { return posed_[static_cast<std::size_t>(bone)]; }
  // A finger bone's angles in its working order, converted on the first read of the frame.
  float* Working(int bone);
  // The same bone for a rule that sets all three angles: nothing to convert.
  float* Overwritten(int bone);

  // Position side.
  void ComputeSegmentPoints(const double (*segments)[6], const float (*q)[4]);
  void ComputePositions(const double (*segments)[6], const float (*q)[4]);
  Eigen::Vector3f ApplyMoving(Eigen::Vector3f root);
  void SolveLegs(const double (*segments)[6], const float (*q)[4]);
  void JointDisplacements(const float (*q)[4]);
  Eigen::Vector3f ApplyFace(const Eigen::Vector3f& v) const;
  Eigen::Quaternionf FaceTimes(const float q[4]) const;
  void TakeOriginIfReset(const Eigen::Vector3f& rotated, const Eigen::Vector3f& original);

  ConverterLinks links_;
  int combinationMode_ = 2;
  int rotationOrder_ = kDefaultRotationOrder;
  int withDisplacement_ = 0;

  double faceAngle_ = 0.0;
  Eigen::Quaternionf faceQuat_ = Eigen::Quaternionf::Identity();
  bool originReset_ = true;
  Eigen::Vector3f origin_ = Eigen::Vector3f::Zero();
  int spinWithOrigin_ = 0;
  Eigen::Vector3f adjust_ = Eigen::Vector3f::Zero();
  int moving_ = 0;
  Eigen::Vector3f movingOffset_ = Eigen::Vector3f::Zero();
  double movingSpeed_ = 2.0;
  double step_ = 1.0 / 96;
  bool smoothing_ = false;

  SegmentLengths lengths_;  // the converter's own copy; zero until SetBodyDimensions

  std::array<Eigen::Vector3f, kSegmentCount> directions_ = zeroVectors<kSegmentCount>();
  std::array<Eigen::Vector3f, kSegmentCount> starts_ = zeroVectors<kSegmentCount>();
  std::array<Eigen::Vector3f, kSegmentCount> ends_ = zeroVectors<kSegmentCount>();
  Eigen::Vector3f rightHipPoint_ = Eigen::Vector3f::Zero();
  Eigen::Vector3f leftHipPoint_ = Eigen::Vector3f::Zero();
  Eigen::Vector3f hipOffset_ = Eigen::Vector3f::Zero();
  LegSolution rightLeg_;
  LegSolution leftLeg_;
  std::array<Eigen::Vector3f, kBoneCount> bonePositions_ = zeroVectors<kBoneCount>();
  std::array<Eigen::Vector3f, kBoneCount> sideDirections_ = zeroVectors<kBoneCount>();
  PositionAverager averager_;

  Table3 positions_{};
  Table3 rotations_{};
  // Per frame: the finger bones the relaxed pose sets, and those already in their working order.
  std::array<bool, kBoneCount> posed_{};
  std::array<bool, kBoneCount> working_{};
  // The conversions of the last frame by bone: local quaternion to angles, finger angles into
  // their working order and back.
  std::array<BitsMemo<4>, kBoneCount> eulerMemo_{};
  // The global rotation of each finger and prop bone by its inputs: the solver's quaternion, the
  // face rotation and the bone's two model directions.
  std::array<BitsMemo<14, 4>, kBoneCount - kSegmentCount> frameMemo_{};
  static constexpr int kFingerRows = kLeftHandLastFinger - kRightHandFirstFinger + 1;
  std::array<BitsMemo<3>, kFingerRows> toWorkingMemo_{};
  std::array<BitsMemo<3>, kFingerRows> fromWorkingMemo_{};
  Table4 global_{};
  Table4 local_{};
};

}  // namespace ck
