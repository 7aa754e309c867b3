// The solver on simulated human motion after a T-pose calibration: an actor standing still, a
// stretch of walking and forward jumps, checked against the simulator's ground truth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "CkLib.h"
#include "suitsim_fixture.h"
#include "support/ck_fixture.h"

namespace {

using namespace suitsimtest;

void onProgress(void* user, int, int, float fraction) { *static_cast<float*>(user) = fraction; }

class SolverOnSimulatedMotion : public CkLibTest {
 protected:
  // Pushes the whole recording, calibrating the T pose at its hold. After each device frame n,
  // which hands frame n - 1 to the solver, calls visit with the sample of the last solved
  // half-frame.
  template <typename Visit>
  void Run(const suitsim::Recording& rec, Visit visit) {
    ASSERT_EQ(CkCreateAvatar(), 0);
    for (const suitsim::SensorBinding& s : rec.sensors)
      ASSERT_EQ(CkBindSensor(0, static_cast<unsigned>(s.bone), s.sensorId), 1);
    const suitsim::Segment* hold = rec.hold(suitsim::Posture::TPose);
    ASSERT_NE(hold, nullptr);
    // Starting just before frame n + 1 makes the hold's first whole frame n the first sample.
    const int startBefore = (hold->firstSample + 1) / 2 + 1;
    float progress = 0;
    CkRegisterCalibrationProgressHandle(&progress, onProgress);
    bool calibrated = false;
    for (int n = 0; n <= rec.deviceFrameCount(); ++n) {
      if (n == startBefore) {
        ASSERT_EQ(CkCalibrateAvatar(0, 0), 1);
      }
      const std::vector<std::uint8_t> frame = rec.deviceFrame(n);
      CkPushData(frame.data(), static_cast<int>(frame.size()));
      if (!calibrated) {
        calibrated = progress >= 1.0f;  // the frame that completes it is not solved
        continue;
      }
      visit(2 * (n - 1) + 1);
    }
    CkRegisterCalibrationProgressHandle(nullptr, nullptr);
    ASSERT_TRUE(calibrated);
  }

  static CkVec3 Hips() {
    CalculatedData data;
    CkGetCalculatedData(0, &data);
    return {static_cast<float>(data.state[0]), static_cast<float>(data.state[1]),
            static_cast<float>(data.state[2])};
  }
  static bool Contact(int bone) { return CkGetPrevFrameContactState(0, bone) == 1; }

  static const suitsim::Segment& ClipSegment(const suitsim::Recording& rec) {
    for (const suitsim::Segment& s : rec.segments) {
      if (s.kind == suitsim::Segment::kClip) return s;
    }
    throw suitsim::Error("no clip segment");
  }
};

TEST_F(SolverOnSimulatedMotion, StandingActorKeepsItsHipsAndBothFeet) {
  suitsim::Options options = shortRun(0.2);
  options.postures = {suitsim::Posture::TPose};
  options.holdMarginSamples = 700;  // about 7 s of standing after the calibration's samples
  const suitsim::Recording rec =
      suitsim::simulate(jumpsClip(), suitsim::builtinJointMap(), options);
  const suitsim::Segment& hold = *rec.hold(suitsim::Posture::TPose);
  const int holdEnd = hold.firstSample + hold.sampleCount;
  // The solver settles onto the calibrated body within a few seconds of the calibration.
  const int measureFrom = hold.firstSample + 100 + 500;
  CkVec3 start{}, last{};
  int measured = 0, bothFeet = 0;
  Run(rec, [&](int sample) {
    if (sample < measureFrom || sample >= holdEnd - 2) return;
    last = Hips();
    if (measured++ == 0) start = last;
    bothFeet += Contact(3) && Contact(6);
  });
  ASSERT_GT(measured, 250);
  const float drift = std::hypot(last.x - start.x, last.y - start.y, last.z - start.z);
  EXPECT_LT(drift, 0.005f) << "over " << measured << " half-frames";
  EXPECT_EQ(bothFeet, measured);
}

TEST_F(SolverOnSimulatedMotion, WalkingAlternatesTheFootContacts) {
  suitsim::Options options = shortRun(3.0);
  options.clipStart = 12;  // 01_03 walks between its climbs here
  options.postures = {suitsim::Posture::TPose};
  const suitsim::Recording rec = suitsim::simulate(
      suitsim::loadClip(suitsim::clipPath("01_03.bvh")), suitsim::builtinJointMap(), options);
  const suitsim::Segment& clip = ClipSegment(rec);
  // The standing depth of the foot joints; a foot 8 cm above it is surely in the air.
  float standing = 0;
  for (int k = clip.firstSample; k < clip.firstSample + clip.sampleCount; ++k) {
    for (int foot : {3, 6}) standing = std::max(standing, rec.truth[k].bones[foot].position[2]);
  }
  auto lifted = [&](int sample, int foot) {
    return standing - rec.truth[static_cast<size_t>(sample)].bones[foot].position[2] > 0.08f;
  };
  std::string phases;
  int swingSamples = 0, swingRight = 0;
  Run(rec, [&](int sample) {
    if (sample < clip.firstSample + 4) return;
    const bool r = Contact(3), l = Contact(6);
    const char phase = r && l ? 'B' : r ? 'R' : l ? 'L' : '-';
    if (phases.empty() || phases.back() != phase) phases += phase;
    // One foot has been in the air for a few samples: the solver stands on the other.
    for (int foot : {3, 6}) {
      const int other = foot == 3 ? 6 : 3;
      if (lifted(sample, foot) && lifted(sample - 4, foot) && !lifted(sample, other)) {
        ++swingSamples;
        swingRight += !Contact(foot) && Contact(other);
      }
    }
  });
  ASSERT_GT(swingSamples, 40);
  EXPECT_GE(swingRight, swingSamples * 9 / 10) << phases;
  EXPECT_GE(std::count(phases.begin(), phases.end(), 'R'), 2) << phases;
  EXPECT_GE(std::count(phases.begin(), phases.end(), 'L'), 2) << phases;
}

TEST_F(SolverOnSimulatedMotion, JumpsLeaveTheGroundWithoutAForcedContact) {
  suitsim::Options options = shortRun(-1);
  options.postures = {suitsim::Posture::TPose};
  const suitsim::Recording rec =
      suitsim::simulate(jumpsClip(), suitsim::builtinJointMap(), options);
  const suitsim::Segment& clip = ClipSegment(rec);
  float standing = 0;  // depth of the foot joints standing
  for (int k = clip.firstSample; k < clip.firstSample + clip.sampleCount; ++k) {
    for (int foot : {3, 6}) standing = std::max(standing, rec.truth[k].bones[foot].position[2]);
  }
  int flightSamples = 0, flightContacts = 0;
  float highest = 0;
  Run(rec, [&](int sample) {
    if (sample < clip.firstSample) return;
    // On the way up: both feet 12 cm up and rising. (The solved jump is lower than the real one:
    // the contacts hold the feet down until they leave, so the solver lands early.)
    for (int foot : {3, 6}) {
      const float now = standing - rec.truth[static_cast<size_t>(sample)].bones[foot].position[2];
      const float before =
          standing - rec.truth[static_cast<size_t>(sample - 3)].bones[foot].position[2];
      if (now < 0.12f || now <= before) return;
    }
    ++flightSamples;
    for (int bone : {0, 3, 6, 10, 14}) flightContacts += Contact(bone);
    highest = std::min(highest, Hips().z);
  });
  ASSERT_GT(flightSamples, 30);
  EXPECT_EQ(flightContacts, 0);
  EXPECT_LT(highest, -0.08f);  // the solved hips rise as well
}

}  // namespace
