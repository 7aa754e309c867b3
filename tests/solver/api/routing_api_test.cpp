#include <gtest/gtest.h>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/session/avatar.h"
#include "support/ck_fixture.h"
#include "support/raw_packets.h"

namespace {

using testsupport::Bytes;
using testsupport::concat;
using testsupport::sensorPacket;

class Routing : public CkLibTest {
 protected:
  // The receiving status is sampled by hand, so that the rates show exactly what was pushed,
  // whatever the machine's speed or load.
  void SampleByHand() {
    for (int i = 0; i < CkGetAvatarCount(); ++i) {
      ck::g_manager->AvatarAt(i)->Input().SampleReceivingByHand();
    }
  }
  float RateOf(int avatar, int bone) {
    float rates[CK_BONE_COUNT];
    EXPECT_EQ(CkGetSensorReceivingStatus(avatar, rates), CK_BONE_COUNT);
    return rates[bone];
  }
  void Push(const Bytes& bytes) { CkPushData(bytes.data(), static_cast<int>(bytes.size())); }
  // Pushes the bytes once in each sampling period of a whole window, so that they show.
  void PushForAWindow(const Bytes& bytes) {
    for (int period = 0; period <= ck::StateTester::kWindow; ++period) {
      Push(bytes);
      for (int i = 0; i < CkGetAvatarCount(); ++i) {
        ck::g_manager->AvatarAt(i)->Input().SampleReceivingNow();
      }
    }
  }
};

TEST_F(Routing, OneAvatarReceivesEverySensorId) {
  CkCreateAvatar();
  CkBindSensor(0, 3, 200);
  SampleByHand();
  PushForAWindow(sensorPacket(200));
  EXPECT_GT(RateOf(0, 3), 0.0f);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
}

TEST_F(Routing, SuitTypeZeroRoutesBySeventeens) {
  CkSetSensorSuitType(0);
  for (int i = 0; i < 3; ++i) CkCreateAvatar();
  CkBindSensor(0, 1, 17);
  CkBindSensor(1, 1, 18);
  EXPECT_EQ(CkBindSensor(2, 1, 51), 1);
  EXPECT_EQ(CkBindSensor(2, 1, 52), 0) << "avatar 2 owns ids 35..51";
  SampleByHand();
  CkGetRunningMode();  // clears the last error; the pushes do not
  PushForAWindow(concat({sensorPacket(17), sensorPacket(18), sensorPacket(51)}));
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  Push(sensorPacket(52));
  EXPECT_EQ(CkGetLastErrorCode(), 501) << "(52 - 1) / 17 is avatar 3, which does not exist";
  EXPECT_GT(RateOf(0, 1), 0.0f);
  EXPECT_GT(RateOf(1, 1), 0.0f);
  EXPECT_GT(RateOf(2, 1), 0.0f);
}

TEST_F(Routing, RemovingTheSecondOfTwoAvatarsBringsBackTheWholeIdSpace) {
  CkSetSensorSuitType(0);
  CkCreateAvatar();
  CkCreateAvatar();
  EXPECT_EQ(CkBindSensor(0, 1, 100), 0);
  CkRemoveAvatar(1);
  EXPECT_EQ(CkBindSensor(0, 1, 100), 1);
}

TEST_F(Routing, PacketForAMissingAvatarSets501AndTheRestGoesOn) {
  CkSetSensorSuitType(0);
  CkCreateAvatar();
  CkCreateAvatar();
  CkBindSensor(0, 2, 5);
  SampleByHand();
  CkRemoveAvatar(9);  // leaves error 500 to show that the push does not clear it
  PushForAWindow(concat({sensorPacket(40), sensorPacket(5)}));
  EXPECT_EQ(CkGetLastErrorCode(), 501);
  EXPECT_GT(RateOf(0, 2), 0.0f);
}

TEST_F(Routing, PushForAvatarOutsideTheListSets501PerPacket) {
  CkCreateAvatar();
  CkCreateAvatar();
  CkRemoveAvatar(7);
  const Bytes packet = sensorPacket(1);
  CkPushDataForAvatar(5, packet.data(), static_cast<int>(packet.size()));
  EXPECT_EQ(CkGetLastErrorCode(), 501);
}

TEST_F(Routing, SensorIdZeroIsIgnoredWithoutAnError) {
  CkCreateAvatar();
  Push(sensorPacket(0));
  EXPECT_EQ(CkGetLastErrorCode(), 0);
}

TEST_F(Routing, PushWithoutAvatarsKeepsAPreviousError) {
  CkRemoveAvatar(3);
  Push(Bytes{0x01, 0x02});
  EXPECT_EQ(CkGetLastErrorCode(), 500);
}

TEST_F(Routing, ReceivingStatusOfAMissingAvatar) {
  float rates[CK_BONE_COUNT];
  EXPECT_EQ(CkGetSensorReceivingStatus(0, rates), -1);
  EXPECT_EQ(CkGetLastErrorCode(), 500);
}

TEST_F(Routing, BoundBoneAtTheExpectedRateReadsOneUnboundZero) {
  CkCreateAvatar();
  CkBindSensor(0, 9, 33);
  // The test ends each 300 ms period itself (the tester's thread is stopped), so that the rate
  // does not depend on how loaded the machine is. 96 Hz means 14.4 packets per period.
  ck::AvatarInput& input = ck::g_manager->AvatarAt(0)->Input();
  input.SampleReceivingByHand();
  int frame = 0;
  for (int period = 0; period < 11; ++period) {
    const int packets = period % 2 == 0 ? 14 : 15;
    for (int i = 0; i < packets; ++i) Push(sensorPacket(33, static_cast<std::uint8_t>(frame++)));
    input.SampleReceivingNow();
  }
  EXPECT_NEAR(RateOf(0, 9), 1.0f, 0.01f);
  EXPECT_EQ(RateOf(0, 8), 0.0f);
}

}  // namespace
