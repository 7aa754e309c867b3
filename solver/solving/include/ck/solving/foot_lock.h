// Keeps a foot that stands on the ground at the point where its contact began: while locked, every
// solved frame moves the solver's foot back onto the held point.
#pragma once

#include <cstdint>

#include "ck/base/vector_math.h"

namespace ck {

class Kalmansteps;
struct CalculatedFrame;

class FootLock {
 public:
  explicit FootLock(Kalmansteps* solver) : solver_(solver) {}

  // One frame's lock step: the right foot, then the left.
  void Update(const CalculatedFrame& frame);
  // Both feet free; the held points and indices are kept.
  void Reset() {
    leftLocked_ = 0;
    rightLocked_ = 0;
  }

  bool LeftLocked() const { return leftLocked_ != 0; }
  bool RightLocked() const { return rightLocked_ != 0; }
  int RightIndex() const { return rightIndex_; }
  const Eigen::Vector3f& RightHeld() const { return rightHeld_; }

 private:
  void UpdateFoot(const CalculatedFrame& frame, int bone, std::uint8_t& locked, int& index,
                  Eigen::Vector3f& held);

  Kalmansteps* solver_;
  std::uint8_t leftLocked_ = 0;
  std::uint8_t rightLocked_ = 0;
  int rightIndex_ = 0;
  Eigen::Vector3f rightHeld_ = Eigen::Vector3f::Zero();
  int leftIndex_ = 0;
  Eigen::Vector3f leftHeld_ = Eigen::Vector3f::Zero();
};

}  // namespace ck
