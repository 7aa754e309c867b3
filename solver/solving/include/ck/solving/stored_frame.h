// A solved frame kept after the solve: one stored frame of a pre-calculated recording. It owns
// copies of every array the solver's frame points at.
#pragma once

#include <memory>
#include <vector>

#include "ck/base/standard_bone_table.h"
#include "ck/solving/calculated_frame.h"

namespace ck {

class StoredFrame : public CalculatedFrame {
 public:
  // All zero, frameIndex -1 until the owner places it, no array pointed at yet.
  StoredFrame();
  // The pointers refer into the frame itself.
  StoredFrame(const StoredFrame&) = delete;
  StoredFrame& operator=(const StoredFrame&) = delete;

  // The frame's own state array, pointed at first when the frame had none.
  double* OwnState();
  // What a re-solve of this frame changes: both feet's sole points, the joints, the contact
  // flags, the global rotations of the 21 body segments and the whole state.
  void TakeResolvedResults(const CalculatedFrame& solved);

 private:
  friend struct CalculatedFrame;

  // One block per frame, so that a long recording costs one allocation per frame.
  struct Arrays {
    float quaternions[kBoneCount][4];
    float accelerations[kBoneCount][3];
    float angularRates[kBoneCount][3];
    float globalQuaternions[kBoneCount][4];
    float globalAccelerations[kBoneCount][3];
    float globalAngularRates[kBoneCount][3];
    double state[kStateSize];
    double covariance[kCovarianceSide * kCovarianceSide];
    float jointStarts[kPublishedJointCount][3];
    float jointEnds[kPublishedJointCount][3];
    Eigen::Vector3f leftFootPoints[kFootPointCount];
    Eigen::Vector3f rightFootPoints[kFootPointCount];
  };

  std::unique_ptr<Arrays> arrays_;
};

// The stored frames of one avatar, in frame order.
using StoredFrameList = std::vector<std::unique_ptr<StoredFrame>>;

}  // namespace ck
