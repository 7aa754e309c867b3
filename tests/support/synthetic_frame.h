// A solved frame with arrays of its own, for tests that drive an avatar's outputs directly.
#pragma once

#include <array>

#include "ck/base/quaternion.h"
#include "ck/base/standard_bone_table.h"
#include "ck/solving/calculated_frame.h"

namespace testsupport {

// Fills fixed, easily told apart values into arrays it owns and points the frame's fields at them,
// so a test can hand `frame` on without running a solver. The frame borrows this storage: it is
// valid only while the object lives, and a change made to an array afterwards shows through the
// frame. State and foot points start at zero.
struct SyntheticFrame {
  SyntheticFrame() {
    for (int b = 0; b < ck::kBoneCount; ++b) {
      ck::toWxyz(Eigen::Quaternionf::Identity(), quaternions[b]);
      ck::toWxyz(Eigen::Quaternionf::Identity(), globalQuaternions[b]);
      for (int k = 0; k < 3; ++k) {
        // Each array has its own range and each axis its own value: bone accelerations are 0.5,
        // 1.5, 2.5 and the global ones 10.5, 11.5, 12.5. A swapped array or axis therefore shows,
        // but a swapped bone does not, since all bones get the same numbers.
        accelerations[b][k] = 0.5f + k;
        globalAccelerations[b][k] = 10.5f + k;
        angularRates[b][k] = 20.5f + k;
        globalAngularRates[b][k] = 30.5f + k;
      }
    }
    frame.quaternions = quaternions;
    frame.accelerations = accelerations;
    frame.angularRates = angularRates;
    frame.globalQuaternions = globalQuaternions;
    frame.globalAccelerations = globalAccelerations;
    frame.globalAngularRates = globalAngularRates;
    frame.state = state.data();
    frame.leftFootPoints = leftFoot.data();
    frame.rightFootPoints = rightFoot.data();
  }
  // A member-wise copy would keep pointers into the source object's arrays.
  SyntheticFrame(const SyntheticFrame&) = delete;
  SyntheticFrame& operator=(const SyntheticFrame&) = delete;

  float quaternions[ck::kBoneCount][4];
  float accelerations[ck::kBoneCount][3];
  float angularRates[ck::kBoneCount][3];
  float globalQuaternions[ck::kBoneCount][4];
  float globalAccelerations[ck::kBoneCount][3];
  float globalAngularRates[ck::kBoneCount][3];
  std::array<double, ck::kStateSize> state{};
  std::array<Eigen::Vector3f, ck::kFootPointCount> leftFoot =
      ck::zeroVectors<ck::kFootPointCount>();
  std::array<Eigen::Vector3f, ck::kFootPointCount> rightFoot =
      ck::zeroVectors<ck::kFootPointCount>();
  ck::CalculatedFrame frame;
};

}  // namespace testsupport
