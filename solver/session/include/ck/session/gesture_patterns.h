// The per-hand gesture detectors: small state machines fed one frame at a time with the hand's
// angular rate (rad/s) and the magnitude of its acceleration (g).
#pragma once

#include <cstdint>

#include "ck/base/vector_math.h"

namespace ck {

class IPatten {
 public:
  virtual ~IPatten() = default;
  // One frame; 0 when nothing was recognised, else the detector's result.
  virtual std::int32_t Step(const Eigen::Vector3f& angularRate, float accelerationMagnitude) = 0;
  // The value reported with a recognised gesture (peak or extreme of the movement).
  virtual float Peak() const = 0;
};

// A rate component truncated toward zero to whole rad/s, as a 16-bit value (saturated, so that
// no float is converted out of range).
std::int16_t truncatedRate(float rate);

// A flick of the hand: a short burst of rate about x, then stillness.
class patten0_fire final : public IPatten {
 public:
  std::int32_t Step(const Eigen::Vector3f& angularRate, float accelerationMagnitude) override;
  float Peak() const override { return peak_; }

 private:
  float peak_ = 0;
  std::int16_t previous_ = 0;
  std::int32_t state_ = 0;
  std::int32_t frames_ = 0;
  std::int32_t still_ = 0;
};

// A turn of the hand about y, then stillness. The in-ward and out-ward flips are mirror images:
// the out-ward one sees the rate with its sign reversed and keeps the opposite extreme.
class FlipPattern : public IPatten {
 public:
  std::int32_t Step(const Eigen::Vector3f& angularRate, float accelerationMagnitude) override;
  float Peak() const override { return extreme_; }

 protected:
  explicit FlipPattern(bool outward) : outward_(outward) {}

 private:
  void FollowTrend(std::int16_t v);

  bool outward_;
  float extreme_ = 0;
  std::int16_t previous_ = 0;
  std::int32_t state_ = 0;
  std::int32_t frames_ = 0;
  std::int32_t rising_ = 0;
  std::int32_t falling_ = 0;
  std::int32_t rises_ = 0;
  std::int32_t falls_ = 0;
  std::int32_t still_ = 0;
};

class patten1_flipping_in_ward final : public FlipPattern {
 public:
  patten1_flipping_in_ward() : FlipPattern(false) {}
};

class patten2_flipping_out_ward final : public FlipPattern {
 public:
  patten2_flipping_out_ward() : FlipPattern(true) {}
};

// One or two sharp knocks while the hand does not turn, followed by rest. Returns 1 for a
// single tap and 2 for a double tap.
class patten3_single_tap final : public IPatten {
 public:
  std::int32_t Step(const Eigen::Vector3f& angularRate, float accelerationMagnitude) override;
  // The largest magnitude seen since the first step; it is never reset.
  float Peak() const override { return peak_; }

 private:
  static constexpr std::int32_t kFirstStep = 255;

  float peak_ = 0;
  std::int32_t state_ = kFirstStep;
  std::int32_t frames_ = 0;
  std::int32_t settle_ = 0;
  std::int32_t result_ = 0;
};

}  // namespace ck
