// Watches the two hands of one avatar for a few gestures: a flick ("Fire"), a flip inwards or
// outwards, single and double taps, and claps (both hands tapping alike).
#pragma once

#include <cstdint>

#include "ck/base/vector_math.h"
#include "ck/session/gesture_patterns.h"

namespace ck {

// Gesture ids carried by the action-recognition text.
enum GestureId : std::int32_t {
  kGestureSingleTap = 0,
  kGestureDoubleTap = 1,
  kGestureFire = 2,
  kGestureInwardFlip = 3,
  kGestureOutwardFlip = 4,
  kGestureSingleClap = 5,
  kGestureDoubleClap = 6,
};

// One recognised gesture; the recogniser fills the avatar, segment, gesture and peak, the avatar
// adds where the hand is.
struct GestureResult {
  std::int32_t avatar = 0;
  std::int32_t segment = 0;  // 10 right hand, 14 left hand
  float position[3] = {};    // of the segment
  float boneVector[3] = {};  // second vector of the bone before the segment
  std::int32_t gesture = 0;  // 0 also when nothing is recognised
  std::int32_t peak = 0;     // of the detector that fired, truncated toward zero
};
static_assert(sizeof(GestureResult) == 40, "a fixed 40-byte record");

class GestureRecogniser {
 public:
  static constexpr int kRightHand = 10;
  static constexpr int kLeftHand = 14;
  static constexpr int kSegmentCount = 21;
  static constexpr int kTextCapacity = 200;
  // Calls a tap waits for the other hand before it is reported alone.
  static constexpr std::int32_t kPairingWindow = 30;

  GestureRecogniser();
  GestureRecogniser(const GestureRecogniser&) = delete;
  GestureRecogniser& operator=(const GestureRecogniser&) = delete;

  // One frame of the body segments' angular rates (rad/s) and accelerations (g); only the hands
  // are read. out.gesture is non-zero when a gesture is to be reported.
  void Recognize(GestureResult& out, int avatarIndex,
                 const Eigen::Vector3f angularRate[kSegmentCount],
                 const Eigen::Vector3f acceleration[kSegmentCount]);

  // Where the avatar formats the text of the last reported gesture; valid until the next one.
  char* TextBuffer() { return text_; }

 private:
  static constexpr int kDetectorsPerHand = 4;
  static constexpr int kTapDetector = 3;

  struct Hand {
    patten0_fire fire;
    patten1_flipping_in_ward inward;
    patten2_flipping_out_ward outward;
    patten3_single_tap tap;
    IPatten* detectors[kDetectorsPerHand];
  };

  Hand hands_[2];
  // A tap of one hand waits here for a matching tap of the other. Each avatar has its own, so
  // that the hands of two different actors never make a clap.
  std::int32_t pairingCount_ = 0;
  std::int32_t rightTap_ = 0;
  std::int32_t leftTap_ = 0;
  std::int32_t lastTap_ = 0;
  char text_[kTextCapacity] = {};
};

}  // namespace ck
