#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CkLib.h"
#include "support/ck_fixture.h"

namespace {

constexpr int kRightHand = 10;
constexpr int kSensor = 11;

void keepText(void* userData, int, const char* text) {
  static_cast<std::vector<std::string>*>(userData)->push_back(text);
}

class GesturesApi : public CkLibTest {
 protected:
  void SetUp() override {
    CkLibTest::SetUp();
    ASSERT_EQ(CkCreateAvatar(), 0);
    CkSetSensorSuitType(0);
    ASSERT_EQ(CkGetSensorSuitType(), 0);
    ASSERT_EQ(CkBindSensor(0, kRightHand, kSensor), 1);
    CkRegisterActionRecognitionStringDataBoardcastHandle(&texts_, keepText);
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

  std::vector<std::string> texts_;
  int frameId_ = 0;
};

TEST_F(GesturesApi, AFlickOfThePushedRightHandIsReportedAsFire) {
  CkEnableActionRecognition(1);
  Frame(0);
  Fire();
  ASSERT_EQ(texts_.size(), 1u);
  EXPECT_EQ(texts_[0].rfind("R P2 20 ", 0), 0u) << texts_[0];
}

TEST_F(GesturesApi, NothingIsReportedWithRecognitionOffOrTheCallbackDropped) {
  Frame(0);
  Fire();
  EXPECT_TRUE(texts_.empty());
  CkEnableActionRecognition(1);
  CkRegisterActionRecognitionStringDataBoardcastHandle(&texts_, nullptr);
  Fire();
  EXPECT_TRUE(texts_.empty());
}

}  // namespace
