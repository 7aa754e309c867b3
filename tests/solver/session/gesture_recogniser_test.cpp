/*
 * Feeds synthetic hand movements, one sample per frame, to the fire and tap detectors and to the
 * recogniser that combines both hands. Small builders describe a movement as a track of turn rates
 * and accelerations, and tracks are joined to place gestures at exact frames. The run helper plays
 * a right and a left track through one recogniser and gathers the results whose gesture id is not
 * 0. Expected frame numbers therefore follow from the track lengths, and changing a builder shifts
 * them. The recogniser keeps state between calls, so each test creates its own.
 */
#include "ck/session/gesture_recogniser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ck/session/action_text.h"

namespace {

using ck::GestureRecogniser;
using ck::GestureResult;

constexpr float kHit = 9.0f;  // g, a knock of the hand
// A still hand measures gravity alone, so its acceleration has length 1, not 0.
const Eigen::Vector3f kRest{0, 0, 1};

// What one hand does in one frame.
struct HandInput {
  Eigen::Vector3f rate = Eigen::Vector3f::Zero();
  Eigen::Vector3f acceleration = kRest;
};

HandInput rateX(float x) { return {{x, 0, 0}, kRest}; }
HandInput rateY(float y) { return {{0, y, 0}, kRest}; }
HandInput knock() { return {Eigen::Vector3f::Zero(), {0, 0, kHit}}; }

using Track = std::vector<HandInput>;

// Relies on the defaults of HandInput: no rotation and an acceleration of 1 g.
Track rest(int frames) { return Track(static_cast<std::size_t>(frames)); }

Track operator+(Track a, const Track& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A knock, settling, a second knock and rest: the tap detector reports the double tap on the
// last frame (frame 26).
Track doubleTap() { return Track{knock()} + rest(12) + Track{knock()} + rest(13); }
// One knock, 12 frames of rest, one knock and 13 frames of rest: 1 + 12 + 1 + 13 = 27, so the last
// index is 26.
constexpr int kDoubleTapFrames = 27;

// The flick the detector fires on: x rates 5, 14, 20, 9, then 20 still frames.
Track fire() {
  // Four moving frames and 20 still ones make 24, so the gesture completes at index 23.
  Track t{rateX(5), rateX(14), rateX(20), rateX(9)};
  return t + Track(20, rateX(0));
}

// A turn about y that rises for a while, peaks, falls back and stops; sign -1 mirrors it.
Track flip(float sign) {
  Track t;
  // Eleven moving frames plus the 20 still ones below make 31, so a flip completes at index 30.
  for (float y : {0, 1, 2, 3, 10, 20, 25, 18, 17, 16, 10}) t.push_back(rateY(sign * y));
  return t + Track(20, rateY(0));
}

// The frame index counts from the start of the tracks; the resting frame that run sends first is
// not included.
struct Report {
  int frame;
  GestureResult result;
};

// Runs both hands' tracks (the shorter one continues at rest) through a recogniser that first
// sees one frame at rest, and collects every reportable result (gesture id not 0).
std::vector<Report> run(GestureRecogniser& recogniser, const Track& right, const Track& left,
                        int extraFrames = 0, std::vector<GestureResult>* all = nullptr) {
  std::vector<Report> reports;
  const int frames = static_cast<int>(std::max(right.size(), left.size())) + extraFrames;
  Eigen::Vector3f rates[GestureRecogniser::kSegmentCount];
  ck::setZero(rates);
  Eigen::Vector3f accelerations[GestureRecogniser::kSegmentCount];
  ck::setZero(accelerations);
  GestureResult out;
  for (Eigen::Vector3f& a : accelerations) a = kRest;
  // Takes up the step with which the tap detector merely starts; without it a knock in the first
  // track frame would be swallowed.
  recogniser.Recognize(out, 0, rates, accelerations);
  for (int f = 0; f < frames; ++f) {
    const std::size_t i = static_cast<std::size_t>(f);
    const HandInput r = i < right.size() ? right[i] : HandInput{};
    const HandInput l = i < left.size() ? left[i] : HandInput{};
    rates[GestureRecogniser::kRightHand] = r.rate;
    accelerations[GestureRecogniser::kRightHand] = r.acceleration;
    rates[GestureRecogniser::kLeftHand] = l.rate;
    accelerations[GestureRecogniser::kLeftHand] = l.acceleration;
    // The same result object is passed in each frame, so the recogniser has to overwrite the
    // previous gesture id, or one gesture would be collected again and again.
    recogniser.Recognize(out, 3, rates, accelerations);
    EXPECT_EQ(out.avatar, 3);
    // Also keeps results with id 0, which the reports leave out, so a test can see a pairing
    // window close without a gesture.
    if (all != nullptr) all->push_back(out);
    if (out.gesture != 0) reports.push_back({f, out});
  }
  return reports;
}

// Values beyond the 16-bit range are held at its ends and NaN becomes 0, so no input reaches an
// undefined float-to-integer conversion.
TEST(TruncatedRate, CutsTowardZeroAndStaysInSixteenBits) {
  EXPECT_EQ(ck::truncatedRate(14.7f), 14);
  EXPECT_EQ(ck::truncatedRate(-14.7f), -14);
  EXPECT_EQ(ck::truncatedRate(0.99f), 0);
  EXPECT_EQ(ck::truncatedRate(-0.99f), 0);
  EXPECT_EQ(ck::truncatedRate(1e9f), 32767);
  EXPECT_EQ(ck::truncatedRate(-1e9f), -32768);
  EXPECT_EQ(ck::truncatedRate(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(FireDetector, ReportsOnTheTwentiethStillFrameWithThePeak) {
  ck::patten0_fire detector;
  const Track t = fire();
  // The loop stops one frame short: indices 0 to 22 must return 0, and only the 20th still frame,
  // index 23, may fire.
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    ASSERT_EQ(detector.Step(t[i].rate, 1.0f), 0) << "frame " << i;
  }
  EXPECT_EQ(detector.Step(t.back().rate, 1.0f), 1);
  EXPECT_EQ(detector.Peak(), 20.0f);
}

TEST(FireDetector, RatesBelowOneCountAsStill) {
  ck::patten0_fire detector;
  for (float x : {5.0f, 14.0f, 20.0f, 9.0f}) ASSERT_EQ(detector.Step({x, 0, 0}, 1.0f), 0);
  for (int i = 0; i < 19; ++i) {
    // Alternates between -0.7 and 0.9, so the limit has to apply to the size of the rate in both
    // directions. These 19 frames and the one after the loop make the 20 needed.
    ASSERT_EQ(detector.Step({i % 2 ? 0.9f : -0.7f, 0, 0}, 1.0f), 0);
  }
  EXPECT_EQ(detector.Step({0.5f, 0, 0}, 1.0f), 1);
}

TEST(FireDetector, MovementThatNeverSettlesIsNotAFire) {
  ck::patten0_fire detector;
  for (float x : {5.0f, 14.0f, 20.0f, 9.0f}) ASSERT_EQ(detector.Step({x, 0, 0}, 1.0f), 0);
  for (int i = 0; i < 100; ++i) {
    // A still run of 19 frames, broken again and again.
    ASSERT_EQ(detector.Step({i % 20 == 19 ? 3.0f : 0.0f, 0, 0}, 1.0f), 0) << i;
  }
}

TEST(TapDetector, ReportsADoubleTapOnceTheHandRests) {
  ck::patten3_single_tap detector;
  ASSERT_EQ(detector.Step({}, 1.0f), 0);  // the first step only starts the detector
  const Track t = doubleTap();
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    // The detector takes the length of the acceleration, not its direction: 9 for a knock and 1 at
    // rest.
    ASSERT_EQ(detector.Step(t[i].rate, ck::length(t[i].acceleration)), 0) << "frame " << i;
  }
  EXPECT_EQ(detector.Step(t.back().rate, 1.0f), 2);
  EXPECT_FLOAT_EQ(detector.Peak(), kHit);
}

TEST(TapDetector, AKnockWhileTheHandTurnsIsNoTap) {
  ck::patten3_single_tap detector;
  detector.Step({}, 1.0f);
  ASSERT_EQ(detector.Step({13, 0, 0}, kHit), 0);
  // Keeps stepping at rest well beyond the 13 frames that end a double tap, so a tap that was only
  // delayed would show up too.
  for (int i = 0; i < 80; ++i) ASSERT_EQ(detector.Step({}, 1.0f), 0);
}

TEST(Recognise, AFireOfTheRightHand) {
  GestureRecogniser recogniser;
  const auto reports = run(recogniser, fire(), {});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].frame, 23);
  EXPECT_EQ(reports[0].result.segment, 10);
  EXPECT_EQ(reports[0].result.gesture, ck::kGestureFire);
  EXPECT_EQ(reports[0].result.peak, 20);
}

// The sign is that of the turn rate about y. A positive turn is inward for the right hand and
// outward for the left, as the hands mirror each other.
struct FlipCase {
  bool leftHand;
  float sign;  // +1 in-ward, -1 out-ward
  int gesture;
};

class RecogniseFlip : public ::testing::TestWithParam<FlipCase> {};

TEST_P(RecogniseFlip, IsNamedFromTheHandsPointOfView) {
  const FlipCase c = GetParam();
  GestureRecogniser recogniser;
  const auto reports =
      c.leftHand ? run(recogniser, {}, flip(c.sign)) : run(recogniser, flip(c.sign), {});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].frame, 30);
  EXPECT_EQ(reports[0].result.segment, c.leftHand ? 14 : 10);
  EXPECT_EQ(reports[0].result.gesture, c.gesture);
}

INSTANTIATE_TEST_SUITE_P(Hands, RecogniseFlip,
                         ::testing::Values(FlipCase{false, 1, ck::kGestureInwardFlip},
                                           FlipCase{false, -1, ck::kGestureOutwardFlip},
                                           FlipCase{true, 1, ck::kGestureOutwardFlip},
                                           FlipCase{true, -1, ck::kGestureInwardFlip}));

TEST(Recognise, ADoubleTapOfBothHandsTenFramesApartIsOneDoubleClap) {
  GestureRecogniser recogniser;
  // The right tap completes at frame 26 and the left one at 36, inside the pairing window. The 60
  // extra frames would expose a late second report for the waiting right hand.
  const auto reports = run(recogniser, doubleTap(), rest(10) + doubleTap(), 60);
  ASSERT_EQ(reports.size(), 1u) << "nothing for the right hand's tap alone";
  EXPECT_EQ(reports[0].frame, kDoubleTapFrames - 1 + 10);
  EXPECT_EQ(reports[0].result.segment, 14);
  EXPECT_EQ(reports[0].result.gesture, ck::kGestureDoubleClap);
  EXPECT_EQ(reports[0].result.peak, 9);
}

TEST(Recognise, AOneHandedDoubleTapIsReportedAfterThePairingWindow) {
  GestureRecogniser recogniser;
  const auto reports = run(recogniser, doubleTap(), {}, 60);
  ASSERT_EQ(reports.size(), 1u);
  // Counted first in the call where the detector reports it, reported in the 30th counted call.
  EXPECT_EQ(reports[0].frame, kDoubleTapFrames - 1 + 29);
  EXPECT_EQ(reports[0].result.segment, 10);
  EXPECT_EQ(reports[0].result.gesture, ck::kGestureDoubleTap);
}

TEST(Recognise, AOneHandedSingleTapIsNeverReported) {
  GestureRecogniser recogniser;
  std::vector<GestureResult> all;
  const auto reports = run(recogniser, Track{knock()} + rest(12), {}, 120, &all);
  EXPECT_TRUE(reports.empty());
  // It did complete: the window closed on it with id 0 for the right hand.
  int closed = 0;
  // Segment 10 may appear in one result only, so the recogniser must also clear the segment in
  // frames where nothing completes.
  for (const GestureResult& r : all) closed += r.segment == 10 ? 1 : 0;
  EXPECT_EQ(closed, 1);
}

TEST(Recognise, AGestureWhileATapWaitsForItsPairIsLost) {
  GestureRecogniser recogniser;
  // The left hand's fire completes 4 frames after the right hand's tap starts waiting.
  const auto reports = run(recogniser, doubleTap(), rest(kDoubleTapFrames - 24 + 4) + fire(), 60);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].result.gesture, ck::kGestureDoubleTap);
}

TEST(Recognise, TapsOfTwoDifferentAvatarsNeverMakeAClap) {
  GestureRecogniser first;
  GestureRecogniser second;
  // The timing is the one that makes a clap within a single recogniser. Waiting taps must
  // therefore live in the object and not in shared state.
  const auto a = run(first, doubleTap(), {}, 60);
  const auto b = run(second, {}, rest(10) + doubleTap(), 60);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[0].result.gesture, ck::kGestureDoubleTap);
  EXPECT_EQ(b[0].result.gesture, ck::kGestureDoubleTap);
  EXPECT_EQ(b[0].result.segment, 14);
}

TEST(Recognise, NonFiniteInputDoesNotBreakTheDetectors) {
  GestureRecogniser recogniser;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The results of this run do not matter. What counts is that no NaN or infinity stays in the
  // detectors' state, since the same recogniser must still find the fire below.
  run(recogniser, Track{{{nan, inf, -inf}, {inf, 0, 0}}, {{inf, nan, 0}, {nan, nan, nan}}}, {});
  EXPECT_EQ(run(recogniser, fire(), {}).size(), 1u);
}

}  // namespace
