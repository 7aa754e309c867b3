// The simulated suit calibrates the library's avatar: each posture is held long enough, through
// the library's framing, parsing and delays, for the calibration that starts at its hold.
#include <gtest/gtest.h>

#include <cmath>

#include "CkLib.h"
#include "suitsim_fixture.h"
#include "support/ck_fixture.h"
#include "support/temp_folder.h"

namespace {

using namespace suitsimtest;

void onProgress(void* user, int, int, float fraction) { *static_cast<float*>(user) = fraction; }

class SuitSimCalibratesTheLibrary : public CkLibTest {};

TEST_F(SuitSimCalibratesTheLibrary, EveryPostureCompletesWithinItsHold) {
  testsupport::TempFolder folder("suitsim");
  ASSERT_EQ(CkSetDataFolders(folder.Path().c_str(), folder.Path().c_str()), 0);
  suitsim::Options options = shortRun(0.5);
  options.headingDeg = -40;
  const suitsim::Recording rec =
      suitsim::simulate(jumpsClip(), suitsim::builtinJointMap(), options);

  ASSERT_EQ(CkCreateAvatar(), 0);
  for (const suitsim::SensorBinding& s : rec.sensors)
    ASSERT_EQ(CkBindSensor(0, static_cast<unsigned>(s.bone), s.sensorId), 1);
  float progress = 0;
  CkRegisterCalibrationProgressHandle(&progress, onProgress);

  // The library hands device frame n on when frame n + 1 arrives: starting the calibration just
  // before frame n + 1 makes frame n's samples its first.
  std::vector<int> startBefore(static_cast<size_t>(rec.deviceFrameCount() + 1), -1);
  std::vector<int> mustBeDoneBy(static_cast<size_t>(rec.deviceFrameCount() + 1), -1);
  for (const suitsim::Segment& s : rec.segments) {
    if (s.kind != suitsim::Segment::kHold) continue;
    const int firstFrame = (s.firstSample + 1) / 2;
    startBefore[static_cast<size_t>(firstFrame + 1)] = static_cast<int>(s.posture);
    // Handed on when the frame after the hold's last whole frame arrives.
    mustBeDoneBy[static_cast<size_t>((s.firstSample + s.sampleCount) / 2)] =
        static_cast<int>(s.posture);
  }
  int calibrating = -1, completed = 0;
  for (int n = 0; n <= rec.deviceFrameCount(); ++n) {
    if (startBefore[static_cast<size_t>(n)] >= 0) {
      calibrating = startBefore[static_cast<size_t>(n)];
      progress = 0;
      ASSERT_EQ(CkCalibrateAvatar(0, calibrating), 1) << "pose " << calibrating;
    }
    const std::vector<std::uint8_t> frame = rec.deviceFrame(n);
    CkPushData(frame.data(), static_cast<int>(frame.size()));
    if (calibrating >= 0 && progress >= 1.0f) {
      ++completed;
      calibrating = -1;
    }
    if (mustBeDoneBy[static_cast<size_t>(n)] >= 0) {
      EXPECT_EQ(calibrating, -1) << "pose " << mustBeDoneBy[static_cast<size_t>(n)]
                                 << " still calibrating at the end of its hold";
    }
  }
  CkRegisterCalibrationProgressHandle(nullptr, nullptr);
  EXPECT_EQ(completed, 4);

  const suitsim::SampleTruth& truth = rec.truth[0];
  const CkVec3 forward = CkGetCalibratedBodyDirection(0);
  EXPECT_NEAR(forward.x, truth.forward[0], 0.03);
  EXPECT_NEAR(forward.y, truth.forward[1], 0.03);
  EXPECT_NEAR(forward.z, 0, 1e-6);
  EXPECT_GT(std::fabs(truth.forward[0]), 0.5);  // turned well away from the default (0, 1, 0)
}

}  // namespace
