// A solved frame copied whole, so that it can be stored after the solver has moved on: its
// scalars and every array it has, in storage of its own. Arrays the solved frame lacked stay
// absent (null) in the copy.
#pragma once

#include "ck/solving/calculated_frame.h"
#include "ck/solving/stored_frame.h"

namespace ck {

class SolvedFrameCopy {
 public:
  SolvedFrameCopy() = default;
  SolvedFrameCopy(const SolvedFrameCopy&) = delete;
  SolvedFrameCopy& operator=(const SolvedFrameCopy&) = delete;

  // Copies frame; full: whether the frame is stored with its contact data (kept beside it).
  void Take(const CalculatedFrame& frame, bool full);
  // The copy, its pointers into this object.
  CalculatedFrame* Frame() { return &frame_; }
  bool Full() const { return full_; }

 private:
  CalculatedFrame frame_;
  bool full_ = false;
  FrameArrays arrays_;
  double state_[kStateSize];
  float jointStarts_[kPublishedJointCount][3];
  float jointEnds_[kPublishedJointCount][3];
  Eigen::Vector3f leftFootPoints_[kFootPointCount];
  Eigen::Vector3f rightFootPoints_[kFootPointCount];
};

}  // namespace ck
