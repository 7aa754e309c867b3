#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/session/avatar.h"
#include "support/ck_fixture.h"

namespace {

constexpr int kRightHand = 10;
constexpr int kSensor = 11;

// The text, and what it should say given the converter's state at the moment it is reported.
struct Reports {
  std::vector<std::string> texts;
  std::vector<std::string> expected;
};

void keepText(void* userData, int avatar, const char* text) {
  Reports& reports = *static_cast<Reports*>(userData);
  reports.texts.push_back(text);
  const ck::BVHDataConvert& converter = ck::g_manager->AvatarAt(avatar)->Outputs().Converter();
  const Eigen::Vector3f p = converter.GetBonePosition(kRightHand);
  const Eigen::Vector3f s = converter.GetSecondBoneVector(kRightHand - 1);
  char expected[200];
  std::snprintf(expected, sizeof expected, "R P2 20 %0.3f %0.3f %0.3f %0.3f %0.3f %0.3f||", p.x(),
                p.y(), p.z(), s.x(), s.y(), s.z());
  reports.expected.push_back(expected);
}

class GesturesApi : public CkLibTest {
 protected:
  void SetUp() override {
    CkLibTest::SetUp();
    ASSERT_EQ(CkCreateAvatar(), 0);
    CkSetSensorSuitType(0);
    ASSERT_EQ(CkGetSensorSuitType(), 0);
    ASSERT_EQ(CkBindSensor(0, kRightHand, kSensor), 1);
    CkRegisterActionRecognitionStringDataBoardcastHandle(&reports_, keepText);
  }

  // One frame of the right-hand sensor at rest (1 g) turning about its x axis; raw degrees per
  // second.
  void Frame(std::int16_t rawRateX) {
    const SensorData sample{kSensor, {1, 0, 0, 0}, {0, 0, 256}, {rawRateX, 0, 0}};
    ASSERT_EQ(CkPushSensorData(0, frameId_++, &sample, 1), 0);
    ASSERT_EQ(CkCalcCurrentFrame(0), 0);
  }

  // A flick of 5.5, 14.5, 20.5 and 9.5 rad/s, then stillness.
  void Fire() {
    for (std::int16_t raw : {315, 831, 1175, 544}) Frame(raw);
    for (int i = 0; i < 20; ++i) Frame(0);
  }

  Reports reports_;
  std::vector<std::string>& texts_ = reports_.texts;
  std::vector<std::string>& expected_ = reports_.expected;
  int frameId_ = 0;
};

TEST_F(GesturesApi, AFlickOfThePushedRightHandIsReportedAsFire) {
  CkEnableActionRecognition(1);
  Frame(0);
  Fire();
  ASSERT_EQ(texts_.size(), 1u);
  EXPECT_EQ(texts_[0].rfind("R P2 20 ", 0), 0u) << texts_[0];
  // Where the hand is and the side direction of the forearm, as the BVH converter has them
  // while the gesture is reported.
  EXPECT_EQ(texts_[0], expected_[0]);
  float x = 0, y = 0, z = 0;
  ASSERT_EQ(std::sscanf(texts_[0].c_str(), "R P2 20 %f %f %f", &x, &y, &z), 3);
  EXPECT_GT(std::fabs(x) + std::fabs(y) + std::fabs(z), 1.0f) << "a real position, in cm";
}

TEST_F(GesturesApi, NothingIsReportedWithRecognitionOffOrTheCallbackDropped) {
  Frame(0);
  Fire();
  EXPECT_TRUE(texts_.empty());
  CkEnableActionRecognition(1);
  CkRegisterActionRecognitionStringDataBoardcastHandle(&reports_, nullptr);
  Fire();
  EXPECT_TRUE(texts_.empty());
}

}  // namespace
