// Turns the shins and feet about the vertical onto the heading of the limb above them, so that a
// magnetic disturbance at the floor cannot twist the lower legs.
#pragma once

#include <array>

#include "ck/base/vector_math.h"

namespace ck {

class LimbHeadingCorrector {
 public:
  using Quat = std::array<float, 4>;

  LimbHeadingCorrector();

  // Keeps the calibrated secondary directions of bones 1..6.
  void Calibrate(const Eigen::Vector3f primary[], const Eigen::Vector3f secondary[]);

  // 0: each foot onto its shin's heading; 1: shins and feet onto their thigh's heading.
  void SetMode(int mode) { mode_ = mode; }
  int Mode() const { return mode_; }

  // Corrected orientations of bones 2, 3, 5 and 6, in that order. Until calibrated the four pass
  // through unchanged: with zero directions there is no heading to compare.
  const std::array<Quat, 4>& Apply(const float (*q)[4]);

 private:
  // q[bone] turned about the vertical onto the heading of reference.
  Quat Corrected(const float (*q)[4], int bone, int reference);

  std::array<Eigen::Vector3f, 6> secondary_ = zeroVectors<6>();
  std::array<Eigen::Vector3f, 6> rotated_ = zeroVectors<6>();
  std::array<Quat, 4> outputs_{};
  Quat correction_{1, 0, 0, 0};
  int mode_ = 0;
  bool calibrated_ = false;
};

}  // namespace ck
