// Numbers that are no finite number, and body dimensions no body has, are refused by every
// setter with the call's bad-argument code: nothing changes, and the frames that follow stay
// finite (a NaN once taken would have made every later frame NaN for good).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "CkLib.h"
#include "support/calibration_postures.h"
#include "support/ck_fixture.h"
#include "support/raw_recording.h"

namespace {

// Everything a refused setter could have changed, as the library reports it.
struct Snapshot {
  KalmanParams params;
  BodyDimensions dims;
  CalibrationData calibration;
  CalculatedData frame;
  float pDamping, pitch, roll, faceDegrees, adjust[3];

  static Snapshot Take() {
    Snapshot s;
    // Snapshots are compared byte by byte, so padding has to start out the same in each of them;
    // left unset it could make two equal states differ.
    std::memset(&s, 0, sizeof s);
    s.params = *CkGetKalmanParams(0);
    CkGetBoneDimensions(0, &s.dims);
    CkGetCalibrationData(0, &s.calibration);
    CkGetCalculatedData(0, &s.frame);
    s.pDamping = CkGetPDamping(0);
    CkGetPitchAndRoll(0, &s.pitch, &s.roll);
    CkGetRotateFaceDirection(0, &s.faceDegrees);
    CkGetAdjusetPositon(0, &s.adjust[0], &s.adjust[1], &s.adjust[2]);
    return s;
  }
};

// Stricter than comparing values: 0.0 and -0.0 count as different, while a NaN with the same bits
// counts as unchanged.
bool sameBytes(const Snapshot& a, const Snapshot& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool finite(const CalculatedData& d) {
  for (double v : d.state) {
    if (!std::isfinite(v)) return false;
  }
  for (const auto& q : d.globalQuaternions) {
    for (float v : q) {
      if (!std::isfinite(v)) return false;
    }
  }
  return true;
}

// One setter given the value; the code it reports (its result, or the last error).
struct Setter {
  const char* name;
  int code;
  std::function<int(float)> call;
};

// For setters that return nothing: their verdict can be read only from the last error, right after
// the call.
int lastErrorAfter(const std::function<void()>& call) {
  call();
  return CkGetLastErrorCode();
}

// Entries that hand over a whole record first read the current one and spoil a single field, so
// the refusal can come only from that field. A new setter joins the tests below by adding a row.
const std::vector<Setter>& setters() {
  static const std::vector<Setter> table = {
      {"CkSetGroundHeight", 22,
       [](float v) { return lastErrorAfter([v] { CkSetGroundHeight(0, v); }); }},
      {"CkSetBoneDimensions", 22,
       [](float v) {
         BodyDimensions dims;
         CkGetBoneDimensions(0, &dims);
         dims.upperArm = v;
         return CkSetBoneDimensions(0, &dims);
       }},
      {"CkSetKalmanParams", 27,
       [](float v) {
         // Works on a copy of the record behind the returned pointer, so the bad value can reach
         // the library only through the setter.
         KalmanParams params = *CkGetKalmanParams(0);
         params.aERR = v;
         return CkSetKalmanParams(0, &params);
       }},
      {"CkSetCalibrationData", 22,
       [](float v) {
         CalibrationData record;
         CkGetCalibrationData(0, &record);
         record.primaryDirections[9].y = v;
         return CkSetCalibrationData(0, &record);
       }},
      {"CkSetPDamping", 22, [](float v) { return lastErrorAfter([v] { CkSetPDamping(0, v); }); }},
      {"CkRotateModel", 22,
       [](float v) { return lastErrorAfter([v] { CkRotateModel(0, v, 0); }); }},
      {"CkUpdateXt", 22,
       [](float v) {
         CalculatedData frame;
         CkGetCalculatedData(0, &frame);
         float xt[126];
         for (int i = 0; i < 126; ++i) xt[i] = static_cast<float>(frame.state[i]);
         // Six values per segment, positions first: index 7 is segment 1, position y.
         xt[7] = v;
         return lastErrorAfter([&xt] { CkUpdateXt(0, xt); });
       }},
      {"CkSetNextFrameIntegralState", 22,
       [](float v) {
         IntegralState state;
         // Zeroes keep the rest of the record finite, leaving one bad number in it.
         std::memset(&state, 0, sizeof state);
         const double value = v;
         // Widening to double keeps NaN and the infinities. The bytes are copied in, so no
         // alignment of the raw array is assumed.
         std::memcpy(state.bytes + 20 + 4 + 8, &value, sizeof value);  // segment 0, position y
         return CkSetNextFrameIntegralState(0, &state);
       }},
      {"CkRotateFaceDirection", 22,
       [](float v) { return lastErrorAfter([v] { CkRotateFaceDirection(0, v); }); }},
      {"CkAdjustPosition", 22, [](float v) { return CkAdjustPosition(0, 0.1f, v, 0.2f); }},
      {"CkSetBvhMovingV", 22,
       [](float v) { return lastErrorAfter([v] { CkSetBvhMovingV(0, v); }); }},
  };
  return table;
}

// The fixture base is already a test class, so only the parameter interface is added;
// TestWithParam would bring in a second test base.
class NonFiniteValues : public CkLibTest, public ::testing::WithParamInterface<float> {
 protected:
  void SetUp() override {
    CkLibTest::SetUp();
    ASSERT_EQ(CkCreateAvatar(), 0);
    testsupport::bindBodySensors(0, 1);
    // Frames run before the first snapshot, so the setters meet a solver at work and not an avatar
    // that was just created.
    PushFrames(6);
  }
  void PushFrames(int n) {
    // The counter runs on across calls, so ids in the stream do not jump between rounds. With 6
    // frames at first and 2 after each of 11 setters it stays at 28 or below, within the one-byte
    // id.
    for (int i = 0; i < n; ++i, ++frame_) {
      const testsupport::Bytes bytes =
          testsupport::swayingDeviceFrame(static_cast<std::uint8_t>(frame_), frame_, 1);
      CkPushDataForAvatar(0, bytes.data(), static_cast<int>(bytes.size()));
    }
  }
  int frame_ = 0;
};

TEST_P(NonFiniteValues, AreRefusedAndChangeNothing) {
  for (const Setter& setter : setters()) {
    // Taken anew for each setter, since the frames pushed at the end of the previous round moved
    // the state on.
    const Snapshot before = Snapshot::Take();
    EXPECT_EQ(setter.call(GetParam()), setter.code) << setter.name;
    // Read before the next snapshot, whose own library calls could replace the last error.
    EXPECT_EQ(CkGetLastErrorCode(), setter.code) << setter.name;
    EXPECT_TRUE(sameBytes(before, Snapshot::Take())) << setter.name << " changed something";
    // A bad value kept somewhere the snapshot does not look would show up in these frames.
    PushFrames(2);
    CalculatedData after;
    ASSERT_EQ(CkGetCalculatedData(0, &after), 0);
    EXPECT_TRUE(finite(after)) << "frames after " << setter.name << " are no longer finite";
  }
}

INSTANTIATE_TEST_SUITE_P(Values, NonFiniteValues,
                         ::testing::Values(std::numeric_limits<float>::quiet_NaN(),
                                           std::numeric_limits<float>::infinity(),
                                           -std::numeric_limits<float>::infinity()),
                         [](const auto& info) {
                           // NaN is tested first: it compares false with 0 and would otherwise be
                           // named MinusInf, giving two tests the same name.
                           return std::isnan(info.param) ? std::string("NaN")
                                                         : (info.param > 0 ? "Inf" : "MinusInf");
                         });

TEST(NonFiniteValuesLimits, BodyDimensionsMustBeThoseOfABody) {
  // These tests do not use the fixture, so each one initialises and releases the library itself.
  CkLibInit();
  ASSERT_EQ(CkCreateAvatar(), 0);
  BodyDimensions before;
  CkGetBoneDimensions(0, &before);
  // All four are finite, so it is the range that refuses them, both at the bottom (0 and below)
  // and at the top (3.5 and above). The 0.62 upper leg further down shows that a long limb still
  // passes.
  for (float value : {0.0f, -0.3f, 3.5f, 1e30f}) {
    BodyDimensions dims = before;
    dims.footLength = value;
    EXPECT_EQ(CkSetBoneDimensions(0, &dims), 22) << value;
    BodyDimensions now;
    CkGetBoneDimensions(0, &now);
    EXPECT_EQ(std::memcmp(&now, &before, sizeof now), 0) << value;
  }
  BodyDimensions tall = before;
  tall.upperLeg = 0.62f;
  EXPECT_EQ(CkSetBoneDimensions(0, &tall), 0);
  CkLibRelease();
}

TEST(NonFiniteValuesLimits, ParameterRecordsARecordingCouldNotCarryAreRefused) {
  CkLibInit();
  ASSERT_EQ(CkCreateAvatar(), 0);
  // Held by value, so that the last comparison sets the live record against its old content and
  // not against itself.
  const KalmanParams before = *CkGetKalmanParams(0);
  KalmanParams params = before;
  params.dERR = 1e30f;
  EXPECT_EQ(CkSetKalmanParams(0, &params), 27);
  // Restores dERR, so that the frequency alone is to blame for the second refusal.
  params = before;
  params.frequency = 1001;
  EXPECT_EQ(CkSetKalmanParams(0, &params), 27);
  CkSetGroundHeight(0, 1e30f);
  EXPECT_EQ(CkGetLastErrorCode(), 22);
  // One comparison at the end covers the three refused calls above.
  EXPECT_EQ(std::memcmp(CkGetKalmanParams(0), &before, sizeof before), 0);
  CkLibRelease();
}

// Decoded samples that are no number are refused whole, and a calibration never collects them:
// an A-pose calibration fed between refused calls completes with a sound result.
TEST(NonFiniteValuesLimits, SamplesThatAreNoNumberAreRefused) {
  CkLibInit();
  ASSERT_EQ(CkCreateAvatar(), 0);
  testsupport::bindBodySensors(0, 1);
  float progress = 0.0f;
  CkRegisterCalibrationProgressHandle(&progress, [](void* user, int, int, float fraction) {
    *static_cast<float*>(user) = fraction;
  });
  ASSERT_EQ(CkCalibrateAvatar(0, 1), 1);
  const testsupport::PostureFrame aPose = testsupport::posture(1, 0.0);
  SensorData samples[17];
  for (int i = 0; i < 17; ++i) {
    const int bone = testsupport::kBodySensorBones[static_cast<std::size_t>(i)];
    samples[i] = SensorData{};
    samples[i].sensorId = 1 + i;
    for (int k = 0; k < 4; ++k) samples[i].quaternion[k] = aPose.quaternions[bone][k];
    // 256 counts per g for accelerator type 0.
    samples[i].acceleration[0] = static_cast<std::int16_t>(256 * aPose.accelerations[bone].x());
    // The cast drops the fraction: 0.5 g becomes 128 counts, 0.999 g becomes 255.
    samples[i].acceleration[1] = static_cast<std::int16_t>(256 * aPose.accelerations[bone].y());
    samples[i].acceleration[2] = static_cast<std::int16_t>(256 * aPose.accelerations[bone].z());
  }
  SensorData spoiled[17];
  std::memcpy(spoiled, samples, sizeof samples);
  // Only the last sample is bad: a push that stored samples while checking them would already have
  // taken the sixteen before it.
  spoiled[16].quaternion[2] = std::numeric_limits<float>::quiet_NaN();
  // The limit of 400 turns a calibration that never finishes into a failed assertion below instead
  // of an endless loop.
  for (int frame = 0; frame < 400 && progress < 1.0f; ++frame) {
    // The bad push comes first and uses the same frame index, so a refusal must not use the index
    // up for the good samples that follow.
    EXPECT_EQ(CkPushSensorData(0, frame, spoiled, 17), 22);
    ASSERT_EQ(CkPushSensorData(0, frame, samples, 17), 0);
    CkCalcCurrentFrame(0);
  }
  ASSERT_GE(progress, 1.0f) << "the calibration completed";
  CalibrationData record;
  ASSERT_EQ(CkGetCalibrationData(0, &record), 0);
  // The setter serves as the checker: it refuses records holding a NaN, as the table above tests.
  EXPECT_EQ(CkSetCalibrationData(0, &record), 0) << "a sound calibration, nothing NaN in it";
  CkLibRelease();
}

}  // namespace
