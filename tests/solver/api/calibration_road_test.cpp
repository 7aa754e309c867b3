// Pose calibration through the C interface: an actor's sensors, encoded as the suit sends them,
// held in the calibration postures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CkLib.h"
#include "packet_encoder/packet_encoder.h"
#include "support/calibration_postures.h"
#include "support/ck_fixture.h"
#include "support/temp_folder.h"

namespace {

using testsupport::angleBetween;
using testsupport::forwardOfYaw;

struct Progress {
  int avatar;
  int pose;
  float fraction;
};

// The user pointer must be the vector that SetUp registers. Each report is appended in the order
// it arrives, and HoldPosture reads the last one to know when the pose is complete.
void onProgress(void* user, int avatar, int pose, float fraction) {
  static_cast<std::vector<Progress>*>(user)->push_back({avatar, pose, fraction});
}

Eigen::Vector3f fromC(const CkVec3& v) { return {v.x, v.y, v.z}; }

class CalibrationRoad : public CkLibTest {
 protected:
  // Sets the data folder before any pose is held, because completing a pose writes the calibration
  // file there. Sensor ids are the bone number plus one, and HoldPosture must use the same mapping
  // when it fills its packets.
  void SetUp() override {
    CkLibTest::SetUp();
    ASSERT_EQ(CkSetDataFolders(folder_.Path().c_str(), folder_.Path().c_str()), 0);
    ASSERT_EQ(CkCreateAvatar(), 0);
    // Sensor b + 1 on each body bone b.
    for (int bone = 0; bone < ck::kSegmentCount; ++bone) {
      ASSERT_EQ(CkBindSensor(0, static_cast<unsigned>(bone), bone + 1), 1);
    }
    CkRegisterCalibrationProgressHandle(&progress_, onProgress);
  }

  // Pushes device frames of the posture until the pose completes; the number of frames pushed.
  int HoldPosture(int pose, double yaw) {
    // The posture is computed once and sent unchanged in every frame, so the actor holds perfectly
    // still while facing the given yaw.
    const testsupport::PostureFrame posture = testsupport::posture(pose, yaw);
    std::vector<tk::SensorFrameSamples> sensors;
    for (int bone = 0; bone < ck::kSegmentCount; ++bone) {
      tk::SensorFrameSamples s;
      s.sensorId = static_cast<std::uint8_t>(bone + 1);
      for (int i = 0; i < 4; ++i) s.first.quaternion[i] = posture.quaternions[bone][i];
      const Eigen::Vector3f& a = posture.accelerations[bone];
      s.first.acceleration[0] = a.x();
      s.first.acceleration[1] = a.y();
      s.first.acceleration[2] = a.z();
      // A device frame carries two samples per sensor. Making them equal keeps the posture steady
      // within the frame as well.
      s.second = s.first;
      sensors.push_back(s);
    }
    // Must come before the pose starts: a final 1.0 left over from the previous pose would end the
    // loop below before a single frame was pushed.
    progress_.clear();
    EXPECT_EQ(CkCalibrateAvatar(0, pose), 1) << "pose " << pose;
    int frames = 0;
    while (progress_.empty() || progress_.back().fraction < 1.0f) {
      // Stops a pose that makes no progress from hanging the test. The limit lets through 401
      // frames, or 802 samples, far more than the 200 the longest pose takes.
      if (frames > 400) {
        ADD_FAILURE() << "pose " << pose << " never completed";
        break;
      }
      // The id wraps from 255 to 0 through the cast. The counter isn't reset between poses, so the
      // library sees one continuous stream of device frames.
      const auto bytes = tk::encodeDeviceFrame(static_cast<std::uint8_t>(frameId_++), sensors);
      CkPushData(bytes.data(), static_cast<int>(bytes.size()));
      ++frames;
    }
    return frames;
  }

  // Gives an empty vector when the file doesn't exist, which the first test uses to show that
  // nothing is written before a pose completes.
  std::vector<char> FileBytes() const {
    std::ifstream in(folder_ / "Calibration_Avatar00.dat", std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  }

  testsupport::TempFolder folder_{"ck_calibration_road"};
  std::vector<Progress> progress_;
  int frameId_ = 0;
};

TEST_F(CalibrationRoad, TPoseCompletesAndItsFileReadsBackUnchanged) {
  EXPECT_TRUE(FileBytes().empty());
  HoldPosture(0, 0);
  // A T pose reports once for each of its 100 samples. Report k, counted from 0, carries (k + 1) /
  // 100, so the first is 0.01 and the last is exactly 1, the value HoldPosture waits for.
  ASSERT_EQ(progress_.size(), 100u);
  for (std::size_t k = 0; k < progress_.size(); ++k) {
    EXPECT_EQ(progress_[k].avatar, 0);
    EXPECT_EQ(progress_[k].pose, 0);
    EXPECT_FLOAT_EQ(progress_[k].fraction, static_cast<float>(k + 1) / 100.0f);
  }
  EXPECT_EQ(progress_.back().fraction, 1.0f);

  CalibrationData calibrated;
  ASSERT_EQ(CkGetCalibrationData(0, &calibrated), 0);
  EXPECT_EQ(calibrated.avatarIndex, 0);
  EXPECT_STREQ(calibrated.avatarName, "Avatar00");
  // The file is "CAL", the library version and the record as CkGetCalibrationData gives it.
  const std::vector<char> bytes = FileBytes();
  // 3 bytes of "CAL", 8 of version and 6152 of record make 6163.
  ASSERT_EQ(bytes.size(), 6163u);
  EXPECT_EQ(std::string(bytes.data(), 3), "CAL");
  const std::uint64_t version = CkGetLibVersion();
  // The version is stored with its lowest byte first: byte 3 + i of the file holds bits 8 * i to 8
  // * i + 7.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[3 + i]), (version >> (8 * i)) & 0xFF) << i;
  }
  EXPECT_EQ(std::memcmp(bytes.data() + 11, &calibrated, sizeof calibrated), 0);

  // A fresh library loads the same calibration from the file.
  CkLibRelease();
  CkLibInit();
  ASSERT_EQ(CkSetDataFolders(folder_.Path().c_str(), folder_.Path().c_str()), 0);
  ASSERT_EQ(CkCreateAvatar(), 0);
  CalibrationData fresh;
  ASSERT_EQ(CkGetCalibrationData(0, &fresh), 0);
  // The new library must start with a different record. Otherwise the comparison after loading
  // would pass even if the load did nothing.
  EXPECT_NE(std::memcmp(&fresh, &calibrated, sizeof fresh), 0);
  ASSERT_EQ(CkLoadCalibrationData(0), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  CalibrationData loaded;
  ASSERT_EQ(CkGetCalibrationData(0, &loaded), 0);
  EXPECT_EQ(std::memcmp(&loaded, &calibrated, sizeof loaded), 0);
}

TEST_F(CalibrationRoad, EveryCompletedPoseRewritesTheFile) {
  HoldPosture(0, 30);
  CalibrationData afterT;
  ASSERT_EQ(CkGetCalibrationData(0, &afterT), 0);
  HoldPosture(1, 30);
  CalibrationData afterA;
  ASSERT_EQ(CkGetCalibrationData(0, &afterA), 0);
  const std::vector<char> bytes = FileBytes();
  ASSERT_EQ(bytes.size(), 6163u);
  EXPECT_EQ(std::memcmp(bytes.data() + 11, &afterA, sizeof afterA), 0);
  // The A pose must change the calibration, or the file left by the T pose would satisfy the
  // comparison above without having been rewritten.
  EXPECT_NE(std::memcmp(&afterA, &afterT, sizeof afterA), 0);
}

// The poses are held in the order listed, on the same avatar, so the second one builds on the
// calibration left by the first.
struct Combination {
  const char* name;
  std::vector<int> poses;
};

class TurnedActor : public CalibrationRoad, public ::testing::WithParamInterface<Combination> {};

// The body starts out facing (0, 1, 0), so an actor turned by 30 degrees passes only if the
// calibration finds the turn. Each pose must also complete within its expected number of frames.
TEST_P(TurnedActor, FacesItsTrueDirectionWithinOneDegree) {
  const double yaw = 30.0;
  const CkVec3 before = CkGetCalibratedBodyDirection(0);
  EXPECT_EQ(before.x, 0.0f);
  EXPECT_EQ(before.y, 1.0f);
  for (int pose : GetParam().poses) {
    const int frames = HoldPosture(pose, yaw);
    // Two samples a device frame; the last frame's samples are handed on by the next one.
    const int samples = pose <= 1 ? 100 : 200;
    // Poses 0 and 1 need 100 samples, so at most 100 / 2 + 1 = 51 frames; poses 2 and 3 need 200,
    // so at most 101. The extra frame brings in the samples held back from the one before.
    EXPECT_LE(frames, samples / 2 + 1) << "pose " << pose;
  }
  const Eigen::Vector3f forward = fromC(CkGetCalibratedBodyDirection(0));
  EXPECT_LT(angleBetween(forward, forwardOfYaw(yaw)), 1.0) << GetParam().name;
  const Eigen::Vector3f same = fromC(CkGetBodyDirection(0));
  EXPECT_EQ(same.x(), forward.x());
  EXPECT_EQ(same.y(), forward.y());
  const CkVec3 left = CkGetCalibratedBodyLeftDirection(0);
  // Left is forward turned a quarter within the horizontal plane: a forward of (x, y, 0) gives (y,
  // -x, 0). The default forward (0, 1, 0) thus gives (1, 0, 0).
  EXPECT_FLOAT_EQ(left.x, forward.y());
  EXPECT_FLOAT_EQ(left.y, -forward.x());
  EXPECT_EQ(left.z, 0.0f);
}

// Each combination begins with the T pose, pose 0, and differs in the pose that follows it.
INSTANTIATE_TEST_SUITE_P(Poses, TurnedActor,
                         ::testing::Values(Combination{"TAndA", {0, 1}},
                                           Combination{"TAndS", {0, 2}},
                                           Combination{"TAndHeadBend", {0, 3}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
