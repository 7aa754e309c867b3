// Moving average of the last few frames of the upper-body position channels.
#pragma once

#include <array>

#include "ck/base/standard_bone_table.h"

namespace ck {

class PositionAverager {
 public:
  static constexpr int kRows = kSegmentCount;  // bones 0..20
  static constexpr int kWindow = 3;
  // Rows from here on are averaged; the hips and legs keep their own values.
  static constexpr int kFirstAveragedRow = 7;

  // Shifts every row's history by one and appends the row's new value. The first push fills the
  // averaged rows' whole history with it, so that the average starts where the body is.
  void Push(const float (*rows)[3]);
  // Replaces the averaged rows by the mean of their histories.
  void Average(float (*rows)[3]) const;

 private:
  std::array<std::array<std::array<float, 3>, kWindow>, kRows> history_{};
  bool started_ = false;
};

}  // namespace ck
