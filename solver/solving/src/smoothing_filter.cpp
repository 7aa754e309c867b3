/*
 * Smooths segment positions and orientations over a window centred on an older frame, with
 * separate window sizes for root, feet and the rest. Apply stores the incoming frame at the end of
 * the history, then overwrites positions_ and orientations_ with values computed around the
 * history's middle. The result therefore lags the input by as many frames as the largest window.
 * AttachSolver sets the sizes and must come before Apply has any effect; one mutex guards the
 * public calls that change the history.
 */
#include "ck/solving/smoothing_filter.h"

#include <algorithm>
#include <cmath>

#include "ck/base/quaternion.h"

namespace ck {
namespace {

int clampWindow(int w) {
  return std::clamp(w, SmoothingFilter::kMinWindow, SmoothingFilter::kMaxWindow);
}

}  // namespace

SmoothingFilter::SmoothingFilter() = default;

void SmoothingFilter::AttachSolver(int segmentCount) {
  std::lock_guard<std::mutex> lock(mutex_);
  segmentCount_ = std::clamp(segmentCount, 0, kSegmentCount);
  positions_.assign(static_cast<std::size_t>(segmentCount_) * kRowSize, 0.0);
  for (auto& q : orientations_) toWxyz(Eigen::Quaternionf::Identity(), q);
  RebuildHistory();
}

void SmoothingFilter::SetWindows(int rootPosition, int feetPosition, int otherPosition,
                                 int rootRotation, int feetRotation, int otherRotation) {
  std::lock_guard<std::mutex> lock(mutex_);
  windows_.rootPosition = clampWindow(rootPosition);
  windows_.feetPosition = clampWindow(feetPosition);
  windows_.otherPosition = clampWindow(otherPosition);
  windows_.rootRotation = clampWindow(rootRotation);
  windows_.feetRotation = clampWindow(feetRotation);
  windows_.otherRotation = clampWindow(otherRotation);
  RebuildHistory();
}

void SmoothingFilter::SetWindows(const Windows& w) {
  // No lock here: the overload called takes the mutex itself, and locking it twice would deadlock.
  SetWindows(w.rootPosition, w.feetPosition, w.otherPosition, w.rootRotation, w.feetRotation,
             w.otherRotation);
}

// Runs with mutex_ already held by the caller. Windows of at most 5 give 11 entries with the
// centre at index 5, so even the largest window stays inside the history on both sides.
void SmoothingFilter::RebuildHistory() {
  const int largest =
      std::max({windows_.rootPosition, windows_.feetPosition, windows_.otherPosition,
                windows_.rootRotation, windows_.feetRotation, windows_.otherRotation});
  historyLength_ = 2 * largest + 1;
  history_.assign(static_cast<std::size_t>(historyLength_), Entry{});
  for (Entry& e : history_) {
    e.rows.assign(static_cast<std::size_t>(segmentCount_) * kRowSize, 0.0);
    e.orientations.assign(static_cast<std::size_t>(segmentCount_) * 4, 0.0f);
  }
  // The next frame has to fill the whole history, since the entries now hold zeros that would drag
  // averages towards the origin.
  restart_ = true;
}

void SmoothingFilter::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Entry& e : history_) {
    std::fill(e.rows.begin(), e.rows.end(), 0.0);
    std::fill(e.orientations.begin(), e.orientations.end(), 0.0f);
  }
  restart_ = true;
}

void SmoothingFilter::PushHistory() {
  if (restart_) {
    // After a restart all entries get the same frame, so the first outputs equal a standstill at
    // that pose instead of a fade-in.
    for (Entry& e : history_) StoreFrame(e);
    restart_ = false;
    return;
  }
  // Moving the entries only swaps their buffers; the oldest buffers take the new frame.
  std::rotate(history_.begin(), history_.begin() + 1, history_.end());
  StoreFrame(history_.back());
}

void SmoothingFilter::StoreFrame(Entry& e) const {
  std::copy(positions_.begin(), positions_.end(), e.rows.begin());
  const float* q = &orientations_[0][0];
  std::copy(q, q + 4 * segmentCount_, e.orientations.begin());
}

void SmoothingFilter::Apply(const double* positions, const float (*orientations)[4]) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (segmentCount_ == 0) return;
  // The caller must supply a full row of kRowSize values for each attached segment; nothing here
  // can check the length.
  std::copy(positions, positions + positions_.size(), positions_.begin());
  for (int s = 0; s < segmentCount_; ++s) {
    for (int i = 0; i < 4; ++i) orientations_[s][i] = orientations[s][i];
  }
  // Has to precede the smoothing, which writes its results over the arrays that were just copied
  // in. The history thus keeps raw frames and never smoothed ones.
  PushHistory();
  for (int s = 0; s < segmentCount_; ++s) {
    const bool root = s == kHips;
    const bool foot = s == kRightFoot || s == kLeftFoot;
    SmoothPosition(s, root   ? windows_.rootPosition
                      : foot ? windows_.feetPosition
                             : windows_.otherPosition);
    SmoothRotation(s, root   ? windows_.rootRotation
                      : foot ? windows_.feetRotation
                             : windows_.otherRotation);
  }
}

void SmoothingFilter::SmoothPosition(int segment, int window) {
  const int centre = historyLength_ / 2;
  // Averages the first three values of a row; any others keep those of the incoming frame.
  for (int k3 = 0; k3 < 3; ++k3) {
    const std::size_t at = static_cast<std::size_t>(segment) * kRowSize + k3;
    double sum = 0;
    // k = 0 adds the centre twice, which is why the divisor is 2 * window. A window of 3 weighs
    // the centre 2/6 and two neighbours on each side 1/6 each; a window of 1 returns the centre
    // frame unchanged.
    for (int k = 0; k < window; ++k) {
      sum += history_[centre + k].rows[at] + history_[centre - k].rows[at];
    }
    positions_[at] = sum / (2.0 * window);
  }
}

// Starts from the centre orientation and turns it a little for each of the 2 * window - 1
// neighbours from -window to window - 1.
void SmoothingFilter::SmoothRotation(int segment, int window) {
  const int centre = historyLength_ / 2;
  const float* q0 = &history_[centre].orientations[4 * segment];
  const float norm2 = q0[0] * q0[0] + q0[1] * q0[1] + q0[2] * q0[2] + q0[3] * q0[3];
  Eigen::Quaternionf inverse = fromWxyz(q0).conjugate();
  // The inverse is the conjugate over the squared norm. An all-zero quaternion skips the division,
  // which would otherwise produce NaN.
  if (norm2 != 0.0f) inverse.coeffs() /= norm2;
  Eigen::Quaternionf acc = fromWxyz(q0);
  for (int k = -window; k < window; ++k) {
    if (k == 0) continue;
    Eigen::Quaternionf r =
        multiply(fromWxyz(&history_[centre + k].orientations[4 * segment]), inverse);
    // q and -q are the same rotation; the one with w at or above zero takes the shorter way round.
    if (r.w() < 0) r.coeffs() = -r.coeffs();
    r = normalizedOrIdentity(r);
    // Rounding may leave w slightly above 1, where acos returns NaN.
    if (r.w() > 0.9999f) r.w() = 0.9999f;
    const float theta = std::acos(r.w()) / static_cast<float>(2 * window);
    const double c = std::cos(static_cast<double>(theta));
    const double s = std::sin(static_cast<double>(theta));
    const Eigen::Quaternionf d(static_cast<float>(c), static_cast<float>(r.x() * s),
                               static_cast<float>(r.y() * s), static_cast<float>(r.z() * s));
    // Multiplied from the left because r was formed as neighbour * inverse(centre), a difference
    // on that side.
    acc = multiply(d, acc);
  }
  toWxyz(acc, orientations_[segment]);
}

}  // namespace ck
