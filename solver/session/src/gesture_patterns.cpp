/*
 * Watches a hand's motion, one sample per Step call, for a fire burst, a flip in either direction
 * and a single or double tap. Each pattern is a small state machine that keeps its state, frame
 * counts and earlier readings between calls and returns 0 until its whole sequence has been seen.
 * Time is counted in calls, so the limits mean something only if Step runs once for every frame.
 */
#include "ck/session/gesture_patterns.h"

#include <algorithm>
#include <cmath>

namespace ck {

// Cuts toward zero, so 0.9 and -0.9 both give 0, and v == 0 below means a rate less than one unit
// from rest. NaN is handled first because clamping does not remove it and casting it to int is
// undefined.
std::int16_t truncatedRate(float rate) {
  if (std::isnan(rate)) return 0;
  const float limited = std::clamp(rate, -32768.0f, 32767.0f);
  return static_cast<std::int16_t>(static_cast<int>(limited));
}

std::int32_t patten0_fire::Step(const Eigen::Vector3f& angularRate, float) {
  constexpr int kBurst = 12;
  const std::int16_t v = truncatedRate(angularRate.x());
  peak_ = state_ != 0 ? std::max(peak_, static_cast<float>(v)) : 0.0f;
  switch (state_) {
    case 0:
      // The rate has to climb through the low range: 5 then 14 starts a burst, 0 then 14 does not.
      if (v >= kBurst && previous_ >= 1 && previous_ <= kBurst - 1) {
        state_ = 1;
        frames_ = 0;
      }
      break;
    case 1:
      if (frames_ >= 10) {
        state_ = 0;
        frames_ = still_ = 0;
      } else {
        ++frames_;
        if (v <= kBurst && previous_ > kBurst) {  // the burst has passed its peak
          state_ = 2;
          frames_ = 0;
        }
      }
      break;
    case 2:
      if (frames_ >= 40) {
        state_ = 0;
        frames_ = still_ = 0;
      } else {
        ++frames_;
        // 20 zero rates in a row complete the gesture; a non-zero one restarts that run but not
        // the 40 frames.
        if (v == 0) {
          if (++still_ == 20) {
            state_ = 0;
            frames_ = still_ = 0;
            previous_ = 0;
            return 1;
          }
        } else {
          still_ = 0;
        }
      }
      break;
    default:
      break;
  }
  previous_ = v;
  return 0;
}

// Has to run while previous_ still holds the last frame's rate. After 0, the rates 2, 1, 3, 5 set
// rising_ at 5, as the fall to 1 does not clear rises_.
void FlipPattern::FollowTrend(std::int16_t v) {
  // Three rises (or falls) in all, not necessarily in a row, set the trend.
  if (v > previous_) {
    if (++rises_ == 3) {
      rising_ = 1;
      falling_ = 0;
      rises_ = falls_ = 0;
    }
  } else if (v < previous_) {
    if (++falls_ == 3) {
      falling_ = 1;
      rising_ = 0;
      rises_ = falls_ = 0;
    }
  }
}

std::int32_t FlipPattern::Step(const Eigen::Vector3f& angularRate, float) {
  constexpr int kTurn = 15;
  const std::int16_t v = truncatedRate(angularRate.y());
  if (state_ == 0) {
    extreme_ = 0;
  } else {
    extreme_ = outward_ ? std::max(extreme_, static_cast<float>(v))
                        : std::min(extreme_, static_cast<float>(v));
  }
  FollowTrend(v);
  // The out-ward flip is the in-ward one with the rate's sign and the trend reversed.
  const int w = outward_ ? -v : v;
  const int before = outward_ ? -previous_ : previous_;
  const bool towards = outward_ ? falling_ != 0 : rising_ != 0;
  const bool back = outward_ ? rising_ != 0 : falling_ != 0;
  switch (state_) {
    case 0:
      // Outward, -10 then -16 gives before 10 and w 16, so it starts with falling_ set just as 10
      // then 16 does inward with rising_ set.
      if (towards && w >= kTurn && before >= 1 && before <= kTurn - 1) {
        state_ = 1;
        frames_ = 0;
      }
      break;
    case 1:
      if (frames_ >= 20) {
        state_ = 0;
        frames_ = still_ = 0;
      } else {
        ++frames_;
        if (back && w <= kTurn && before > kTurn) {
          state_ = 4;
          frames_ = 0;
        }
      }
      break;
    case 4:
      if (frames_ >= 40) {
        state_ = 0;
        frames_ = still_ = 0;
      } else {
        ++frames_;
        if (v == 0) {
          if (++still_ == 20) {
            state_ = 0;
            frames_ = still_ = 0;
            previous_ = 0;
            return 1;
          }
        } else {
          // Unlike in the fire pattern, movement restarts the 40 frames too, so the flip goes on
          // waiting for its 20 still frames.
          still_ = 0;
          frames_ = 0;
        }
      }
      break;
    default:
      break;
  }
  previous_ = v;
  return 0;
}

std::int32_t patten3_single_tap::Step(const Eigen::Vector3f& angularRate, float m) {
  constexpr float kHit = 7.86f;
  const std::int16_t vx = truncatedRate(angularRate.x());
  const std::int16_t vy = truncatedRate(angularRate.y());
  const bool calm = vx >= -12 && vx <= 12 && vy >= -12 && vy <= 12;
  const bool hit = m >= kHit;
  peak_ = state_ == kFirstStep ? 0.0f : std::max(peak_, m);
  switch (state_) {
    case kFirstStep:
      state_ = 0;
      break;
    case 0:
      if (hit && calm) {
        state_ = 1;
        frames_ = 0;
      }
      break;
    case 1:
      if (frames_ >= 20) {
        state_ = 4;
        frames_ = 0;
      } else {
        ++frames_;
        // A plain delay that counts calm and restless frames alike: the first hit can count as
        // over on the twelfth frame here at the earliest.
        const std::int32_t settled = settle_++;
        if (settled >= 11 && m <= kHit && calm) {
          state_ = 2;
          frames_ = settle_ = 0;
        }
      }
      break;
    case 2:
      if (frames_ >= 30) {
        result_ = 1;
        state_ = 4;
        frames_ = 0;
      } else {
        ++frames_;
        if (hit && calm) {
          state_ = 3;
          frames_ = 0;
        }
      }
      break;
    case 3:
      if (m <= kHit) {
        state_ = 4;
        result_ = 2;
      }
      break;
    // Every path ends here and returns the stored result once the hand rests, 0 if the first hit
    // never settled. A hand not yet at rest is looked at again twelve frames later.
    case 4: {
      const std::int32_t settled = settle_++;
      if (settled >= 11) {
        if (m >= 0.78f && m <= 1.17f) {  // the hand is at rest
          const std::int32_t result = result_;
          state_ = result_ = settle_ = 0;
          return result;
        }
        frames_ = settle_ = 0;
      }
      break;
    }
    default:
      break;
  }
  return 0;
}

}  // namespace ck
