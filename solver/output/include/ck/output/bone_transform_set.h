// Per-bone output rotations of a solved frame: global (calibration reference applied) and local
// (relative to the parent bone), and the calibration reference itself.
#pragma once

#include "ck/base/standard_bone_table.h"
#include "ck/base/vector_math.h"

namespace ck {

// What the local rotations need to know of the avatar's seven prop slots (bones 160..166).
class IPropParents {
 public:
  // The bone the slot hangs from, -1 for none.
  virtual int PropParentBone(int slot) const = 0;
  // The sensor bound to the slot, 0 for none.
  virtual int PropSensorId(int slot) const = 0;

 protected:
  ~IPropParents() = default;
};

class BoneTransformSet {
 public:
  BoneTransformSet();

  void SetProps(const IPropParents* props) { props_ = props; }

  // global[i] = quats[i] * reference[i] for every bone.
  void ApplyCalibrationReference(const float (*quats)[4]);
  // local[i] = conj(global[parent]) * global[i]; bones without a parent keep their last value.
  void ComputeLocal();
  // One reference rotation per bone, carrying x onto first[i] and y onto second[i].
  void BuildCalibrationReference(const Eigen::Vector3f first[], const Eigen::Vector3f second[]);

  const float (*Global() const)[4] { return global_; }
  const float (*Local() const)[4] { return local_; }
  const float (*Reference() const)[4] { return reference_; }

 private:
  static constexpr int kSkip = -1;
  static constexpr int kSelf = -2;
  // The bone whose global rotation a bone's local rotation is taken against, kSkip for a bone
  // left untouched and kSelf for the root.
  int LocalParent(int bone) const;

  float global_[kBoneCount][4];
  float local_[kBoneCount][4];
  float reference_[kBoneCount][4];
  const IPropParents* props_ = nullptr;
};

}  // namespace ck
