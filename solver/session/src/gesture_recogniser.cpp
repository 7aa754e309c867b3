/*
 * Steps every detector of both hands on each frame and boils their results down to at most one
 * gesture. A tap is held back across calls until the other hand's matching tap turns it into a
 * clap or the pairing window closes. The patterns and the pairing fields carry over between calls,
 * so a recogniser has to be fed one avatar's frames in order.
 */
#include "ck/session/gesture_recogniser.h"

#include <algorithm>
#include <cmath>

namespace ck {
namespace {

// 2147483520 is the largest float below 2^31, so the cast stays in range.
std::int32_t truncatedPeak(float value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(value, -2147483520.0f, 2147483520.0f));
}

}  // namespace

GestureRecogniser::GestureRecogniser() {
  // The pointers lead into the same Hand, so a memberwise copy would still step the original's
  // patterns. The switch in Recognize relies on these indexes.
  for (Hand& hand : hands_) {
    hand.detectors[0] = &hand.fire;
    hand.detectors[1] = &hand.inward;
    hand.detectors[2] = &hand.outward;
    hand.detectors[kTapDetector] = &hand.tap;
  }
}

void GestureRecogniser::Recognize(GestureResult& out, int avatarIndex,
                                  const Eigen::Vector3f angularRate[kSegmentCount],
                                  const Eigen::Vector3f acceleration[kSegmentCount]) {
  out = GestureResult();
  out.avatar = avatarIndex;

  // A later detector, and the left hand after the right, overwrite an earlier candidate.
  int detector = 0;
  int hand = 0;
  std::int32_t value = 0;
  for (int h = 0; h < 2; ++h) {
    const int segment = h == 0 ? kRightHand : kLeftHand;
    const float m = length(acceleration[segment]);
    for (int j = 0; j < kDetectorsPerHand; ++j) {
      const std::int32_t result = hands_[h].detectors[j]->Step(angularRate[segment], m);
      if (result == 0) continue;
      detector = j;
      hand = h;
      value = result;
      if (j == kTapDetector && (result == 1 || result == 2)) {
        (h == 0 ? rightTap_ : leftTap_) = result;
        lastTap_ = result;
      }
    }
  }

  if (lastTap_ != 0) {
    ++pairingCount_;
    // With lastTap_ set at least one hand has tapped, so equal values mean the same kind of tap on
    // both.
    if (rightTap_ == leftTap_) {
      value = lastTap_ == 1 ? kGestureSingleClap : kGestureDoubleClap;
    } else if (pairingCount_ < kPairingWindow) {
      return;  // still waiting for the other hand; whatever else was seen is dropped
    } else {
      detector = kTapDetector;
      if (rightTap_ != 0) {
        hand = 0;
        value = rightTap_;
      }
      // Tested last, so the left hand wins when the kinds differ: right 1 and left 2 end as the
      // left hand's double tap.
      if (leftTap_ != 0) {
        hand = 1;
        value = leftTap_;
      }
    }
    pairingCount_ = rightTap_ = leftTap_ = lastTap_ = 0;
  }
  if (value == 0) return;

  out.segment = hand == 0 ? kRightHand : kLeftHand;
  out.peak = truncatedPeak(hands_[hand].detectors[detector]->Peak());
  if (value == kGestureSingleClap || value == kGestureDoubleClap) {
    out.gesture = value;
    return;
  }
  switch (detector) {
    case 0:
      out.gesture = kGestureFire;
      break;
    case 1:
      // The same turn is inward on one hand and outward on the other.
      out.gesture = hand == 0 ? kGestureInwardFlip : kGestureOutwardFlip;
      break;
    case 2:
      out.gesture = hand == 0 ? kGestureOutwardFlip : kGestureInwardFlip;
      break;
    default:
      out.gesture = value != 1 ? kGestureDoubleTap : kGestureSingleTap;
      break;
  }
}

}  // namespace ck
