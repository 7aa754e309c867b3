/*
 * Smooths positions with a moving average: Push stores a frame as the newest of kWindow samples
 * per row, and Average writes the mean of each row from kFirstAveragedRow on, leaving earlier rows
 * of the output untouched.
 */
#include "ck/output/position_averager.h"

namespace ck {

void PositionAverager::Push(const float (*rows)[3]) {
  for (int r = 0; r < kRows; ++r) {
    auto& h = history_[static_cast<std::size_t>(r)];
    const std::array<float, 3> value = {rows[r][0], rows[r][1], rows[r][2]};
    // The first push fills the whole window, so the first average equals the value itself instead
    // of mixing in samples never pushed.
    if (!started_ && r >= kFirstAveragedRow) {
      h.fill(value);
      continue;
    }
    for (int k = 0; k + 1 < kWindow; ++k) {
      h[static_cast<std::size_t>(k)] = h[static_cast<std::size_t>(k + 1)];
    }
    h[kWindow - 1] = value;
  }
  started_ = true;
}

void PositionAverager::Average(float (*rows)[3]) const {
  for (int r = kFirstAveragedRow; r < kRows; ++r) {
    for (int c = 0; c < 3; ++c) {
      float sum = 0;
      for (const auto& sample : history_[static_cast<std::size_t>(r)]) {
        sum += sample[static_cast<std::size_t>(c)];
      }
      rows[r][c] = sum / kWindow;
    }
  }
}

}  // namespace ck
