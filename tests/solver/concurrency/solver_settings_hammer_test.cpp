// One thread pushes two swaying actors while others change solver parameters, rates, body
// dimensions and formats, zero the position, force and read contacts, calibrate, and read the
// frames: no crash, no race, and every frame stays finite.
#include <cmath>
#include <cstring>

#include "hammer.h"
#include "support/raw_recording.h"

namespace hammer {
namespace {

// The actors exist before the audit is registered, and the clip is built for the same two avatars,
// so its sensor ids are 1 to 34.
class SolverSettings : public HammerTest {
 protected:
  void SetUp() override {
    HammerTest::SetUp();
    CreateActors(2);
    audit.Register();
  }

  FrameAudit audit;
  ClipPusher clip{2};
};

// One change of the settings thread, chosen by the round.
void changeSetting(int round) {
  // As 16 is even, the even cases act on avatar 0 and the odd ones on avatar 1. The tests run 32
  // rounds, so each case comes up twice, with round values 16 apart.
  const int avatar = round % 2;
  // The level stays within 0 to 1 in tenths: round 3 gives 0.3 and round 19 gives 0.8.
  const float level = static_cast<float>(round % 11) / 10.0f;
  switch (round % 16) {
    case 0: {
      // The current parameters are copied and only two fields changed, so the others go back as
      // they were read.
      KalmanParams params = *CkGetKalmanParams(avatar);
      params.frequency = round % 3 == 0 ? 120 : 96;
      // The period must stay the reciprocal of the frequency: round 0 sets 120 and 1/120, round 16
      // sets 96 and 1/96.
      params.framePeriod = 1.0f / static_cast<float>(params.frequency);
      CkSetKalmanParams(avatar, &params);
      break;
    }
    case 1:
      CkSetDataAcquisitionFrequency(avatar, round % 3 == 0 ? 96 : 100);
      // Writing back the value just read exercises a get and a set in one go, whatever frequency
      // the library holds by then.
      CkSetDataAcquisitionFrequency(avatar, CkGetDataAcquisitionFrequency(avatar));
      break;
    case 2:
      CkResetKalmanParams(avatar);
      break;
    case 3:
      CkSetJointStiffness(avatar, level);
      CkSetStepStiffness(avatar, level);
      CkSetStepConstraint(avatar, level);
      break;
    case 4:
      CkZeroOutPosition(avatar);
      CkZeroOutAllAvatar();
      break;
    case 5:
      CkSetNextFrameContactState(avatar, 3, round & 1);
      CkSetNextFrameContactState(avatar, 6, 1);
      break;
    case 6: {
      BodyDimensions dims;
      CkGetBoneDimensions(avatar, &dims);
      // Small steps keep the body plausible: upperLeg stays within 0.44 to 0.51 and body within
      // 0.60 to 0.68. The other dimensions keep the values just read.
      dims.upperLeg = 0.44f + 0.01f * static_cast<float>(round % 8);
      dims.body = 0.6f + 0.01f * static_cast<float>(round % 9);
      CkSetBoneDimensions(avatar, &dims);
      break;
    }
    case 7:
      CkSetBvhDataFormat(round & 1, round % 6);
      break;
    case 8:
      CkSetSensorCombinationMode(avatar, round % 3 == 0 ? 3 : 2);
      break;
    case 9:
      CkEnableMagneticImmune(avatar, round % 3);
      break;
    case 10:
      CkSetGroundHeight(avatar, 0.01f * static_cast<float>(round % 5));
      CkSetPDamping(avatar, 0.98f + 0.001f * static_cast<float>(round % 10));
      break;
    case 11: {
      SmoothFactors factors{1 + round % 5, 2, 3, 4, 5, 6};
      CkSetSmoothFactor(avatar, &factors);
      // The two factors add up to 1: round 11 passes 0 and 1, round 27 passes 0.5 and 0.5.
      CkSetSpineSmoothFactors(avatar, level, 1.0f - level);
      break;
    }
    case 12:
      CkCalibrateAvatar(avatar, 1);
      break;
    case 13: {
      CalibrationData calibration;
      // The data is written back only after a successful read, since a failed one may leave the
      // local struct unfilled.
      if (CkGetCalibrationData(avatar, &calibration) == 0) {
        CkSetCalibrationData(avatar, &calibration);
      }
      break;
    }
    case 14:
      CkClearIntegralState(avatar);
      CkSetCurIntegralStateVersion(avatar, round);
      break;
    default:
      CkRotateFaceDirection(avatar, static_cast<float>(round % 360));
      CkAdjustPosition(avatar, 0.0f, 0.01f * static_cast<float>(round % 3), 0.0f);
      CkEnableBvhMoving(avatar, round & 1);
      CkSetBvhMovingV(avatar, 0.5f);
      break;
  }
}

// The pusher makes 64 device frames while the other two threads run 32 rounds each. Finite values
// are checked twice: by the audit on the broadcast and by the reader on the frames it fetches.
TEST_F(SolverSettings, ChangeWhileFramesArePushed) {
  std::atomic<int> nonFiniteReads{0};
  const Part pusher{[this](int) { clip.PushNextFrame(); }, 2};
  const Part settings{changeSetting};
  const Part reader{[&](int round) {
    const int avatar = round % 2;
    CalculatedData data;
    // A read that fails is skipped rather than counted, so only data the library reported as
    // delivered is judged.
    if (CkGetCalculatedData(avatar, &data) == 0 && !finiteCalculatedData(data)) {
      nonFiniteReads.fetch_add(1);
    }
    ContactData contacts;
    CkGetContactData(avatar, &contacts);
    FeetPoints feet;
    CkGetFeetPoints(avatar, &feet);
    CkGetBoneMass(avatar);
    CkGetPrevFrameContactState(avatar, 3);
    float error[3];
    // The remainder keeps the bone index within 0 to 20.
    CkGetBoneDisplacementError(avatar, static_cast<unsigned>(round % 21), error);
    // Texts and tables are the reading thread's own copies.
    const char* text = CkGetBvhInheritanceTxt(avatar);
    EXPECT_NE(text, nullptr);
    // EXPECT_NE records a failure but does not stop the thread, so the pointer is tested again
    // before strncmp reads it.
    if (text != nullptr) {
      EXPECT_EQ(std::strncmp(text, "HIERARCHY", 9), 0);
    }
    int count = 0;
    const float* offsets = CkGetTPosBoneOffset(avatar, &count);
    // A count of 0 would make the index below -1.
    if (offsets != nullptr && count > 0) {
      EXPECT_TRUE(std::isfinite(offsets[count - 1]));
    }
    float rates[CK_BONE_COUNT];
    CkGetSensorReceivingStatus(avatar, rates);
  }};
  RunSideBySide({pusher, settings, reader}, 32);
  EXPECT_GT(clip.FramesPushed(), 0);
  EXPECT_GT(audit.frames.load(), 0);
  EXPECT_EQ(audit.nonFinite.load(), 0);
  EXPECT_EQ(nonFiniteReads.load(), 0);
}

// The same from a second pushing thread, which pushes decoded samples for avatar 1 while the
// stream feeds avatar 0: two threads make frames at once.
TEST_F(SolverSettings, TwoThreadsMakeFramesWhileSettingsChange) {
  const Part pusher{[this](int) { clip.PushNextFrame(); }, 2};
  const Part samples{[](int round) {
    SensorData batch[17];
    for (int i = 0; i < 17; ++i) {
      batch[i] = SensorData{};
      // Ids 18 to 34 are the ones bound to avatar 1, whose first id is 1 + 17.
      batch[i].sensorId = 18 + i;
      // Cosine and sine of one angle give a unit quaternion turning about z by twice that angle.
      // It starts again every 50 rounds, so the angle stays below 0.5.
      const float angle = 0.01f * static_cast<float>(round % 50);
      batch[i].quaternion[0] = std::cos(angle);
      batch[i].quaternion[3] = std::sin(angle);
      batch[i].acceleration[2] = 4096;
    }
    // The mask keeps the frame number within one byte, should the test ever run more than 256
    // rounds.
    CkPushSensorData(1, round & 0xFF, batch, 17);
    CkCalcCurrentFrame(1);
  }};
  const Part settings{changeSetting};
  RunSideBySide({pusher, samples, settings}, 32);
  EXPECT_EQ(audit.nonFinite.load(), 0);
  EXPECT_GT(audit.frames.load(), 0);
}

}  // namespace
}  // namespace hammer
