// Centred moving average over the last solved frames: positions and orientations of the 21 body
// segments, with separate windows for the root, the feet and the other segments.
#pragma once

#include <mutex>
#include <vector>

#include "ck/base/standard_bone_table.h"

namespace ck {

class SmoothingFilter {
 public:
  static constexpr int kMaxWindow = 50;
  static constexpr int kMinWindow = 1;
  static constexpr int kRowSize = 6;  // position x, y, z and velocity x, y, z of a segment

  // The six windows in the filter's own order.
  struct Windows {
    int rootPosition = 5;
    int feetPosition = 3;
    int otherPosition = 3;
    int rootRotation = 5;
    int feetRotation = 3;
    int otherRotation = 3;
  };

  SmoothingFilter();

  // Sizes the working vectors for the given number of segments (at most 21) and builds the
  // history.
  void AttachSolver(int segmentCount);

  // Windows outside 1..50 are brought into that range: a window of 0 would divide by zero and a
  // negative one would leave no history to average.
  void SetWindows(int rootPosition, int feetPosition, int otherPosition, int rootRotation,
                  int feetRotation, int otherRotation);
  void SetWindows(const Windows& w);
  Windows GetWindows() const { return windows_; }
  int HistoryLength() const { return historyLength_; }
  // The output lags the input by this many frames once the history has filled.
  int Lag() const { return historyLength_ / 2; }

  void SetEnabled(int flag) { enabled_ = flag; }
  int Enabled() const { return enabled_; }

  // The next frame fills the whole history again.
  void Reset();

  // Smooths one frame; positions are the solver's state layout (6 values per segment) and
  // orientations one quaternion {w, x, y, z} per segment. Results in Positions() / Orientations().
  void Apply(const double* positions, const float (*orientations)[4]);

  const double* Positions() const { return positions_.data(); }
  const float (*Orientations() const)[4] { return orientations_; }

 private:
  struct Entry {
    std::vector<double> rows;
    std::vector<float> orientations;  // 4 per segment
  };

  void RebuildHistory();
  void PushHistory();
  void StoreFrame(Entry& e) const;
  void SmoothPosition(int segment, int window);
  void SmoothRotation(int segment, int window);

  std::mutex mutex_;
  int historyLength_ = 11;
  int enabled_ = 0;
  Windows windows_;
  bool restart_ = true;
  std::vector<Entry> history_;
  int segmentCount_ = 0;
  std::vector<double> positions_;
  float orientations_[kSegmentCount][4] = {};
};

}  // namespace ck
