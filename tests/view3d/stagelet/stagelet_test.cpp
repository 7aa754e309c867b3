#include "stagelet/stagelet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "stagelet/stageplay_factory.h"

namespace {

using ::testing::_;
using ::testing::Return;
using tlcore::solver::stage_play::BVH_FRAME;
using tlcore::solver::stage_play::BVH_POSITION;
using tlcore::solver::stage_play::BVH_STICKCONTACT;

class MockFactory : public tlcore::solver::stage_play::IStageplayFactory {
 public:
  MOCK_METHOD(bool, Create, (unsigned, unsigned, unsigned), (override));
  MOCK_METHOD(void, Destroy, (unsigned, unsigned, unsigned), (override));
  MOCK_METHOD(void, SetRolesNumber, (unsigned), (override));
  MOCK_METHOD(bool, SetHeaderText, (const char*, unsigned), (override));
  MOCK_METHOD(void, FlushFrame, (const BVH_FRAME*, unsigned), (override));
  MOCK_METHOD(void, LightenJoins, (const int*, unsigned, unsigned), (override));
  MOCK_METHOD(void, PutGravity, (const BVH_POSITION*, unsigned), (override));
  MOCK_METHOD(bool, SetHeader, (const void*, unsigned), (override));
  MOCK_METHOD(void, StickContact, (const BVH_STICKCONTACT*, unsigned, unsigned), (override));
};

TEST(Stagelet, EveryCallAcceptsANullFactory) {
  EXPECT_EQ(KStageplayCreate(nullptr, 1, 1, 0), nullptr);
  EXPECT_EQ(KStageplaySetHeaderText("HIERARCHY", 0, nullptr), 0);
  EXPECT_EQ(KStageplaySetHeader("x", 1, nullptr), 0);
  EXPECT_EQ(KStageplayGetCameraShowFlag(0, nullptr), 0);
  EXPECT_EQ(KStageplayNewRole(nullptr), 0);
  KStageplayDestroy(nullptr, 0, 0, 0);
  KStageplaySetRolesNumber(2, nullptr);
  // The calls without a result have nothing to compare, so they pass simply by returning. Valid
  // records are handed over so that the factory is the only null argument.
  BVH_FRAME frame;
  KStageplayFlushFrame(&frame, 0, nullptr);
  const int joints[1] = {1};
  KStageplayLightenJoins(joints, 1, 0, nullptr);
  BVH_POSITION point;
  KStageplayPutGravity(&point, 0, nullptr);
  BVH_STICKCONTACT contact;
  KStagePLayStickContact(&contact, 1, 0, nullptr);
}

TEST(Stagelet, CreateHandsBackTheFactoryOnlyWhenItAccepts) {
  MockFactory factory;
  // The two answers are used up in order: the first call accepts and gives the handle back, the
  // second refuses and gives null. A third call would fail the test.
  EXPECT_CALL(factory, Create(0u, 1u, 0u)).WillOnce(Return(true)).WillOnce(Return(false));
  EXPECT_EQ(KStageplayCreate(&factory, 0, 1, 0), &factory);
  EXPECT_EQ(KStageplayCreate(&factory, 0, 1, 0), nullptr);
}

TEST(Stagelet, DataCallsReachTheirSlotsWithTheirArguments) {
  MockFactory factory;
  const float values[3] = {1, 2, 3};
  BVH_FRAME frame;
  frame.count = 3;
  frame.data = values;
  const int joints[2] = {0, 1};
  BVH_POSITION point{1, 2, 3};
  BVH_STICKCONTACT contacts[2] = {};
  ::testing::InSequence order;
  // The sequence object above ties these expectations together, so the calls below must be made in
  // exactly this order. Pointer arguments are matched by address, which shows that the records are
  // passed through and not replaced by copies.
  EXPECT_CALL(factory, Destroy(4u, 5u, 6u));
  EXPECT_CALL(factory, SetRolesNumber(3u));
  EXPECT_CALL(factory, SetHeaderText(::testing::StrEq("HIERARCHY"), 2u)).WillOnce(Return(true));
  EXPECT_CALL(factory, FlushFrame(&frame, 1u));
  EXPECT_CALL(factory, LightenJoins(joints, 2u, 1u));
  EXPECT_CALL(factory, PutGravity(&point, 1u));
  // The size equals the three floats in bytes, 3 * 4 = 12.
  EXPECT_CALL(factory, SetHeader(values, 12u)).WillOnce(Return(true));
  EXPECT_CALL(factory, StickContact(contacts, 2u, 1u));

  KStageplayDestroy(&factory, 4, 5, 6);
  KStageplaySetRolesNumber(3, &factory);
  EXPECT_EQ(KStageplaySetHeaderText("HIERARCHY", 2, &factory), 1);
  KStageplayFlushFrame(&frame, 1, &factory);
  KStageplayLightenJoins(joints, 2, 1, &factory);
  KStageplayPutGravity(&point, 1, &factory);
  EXPECT_EQ(KStageplaySetHeader(values, 12, &factory), 1);
  KStagePLayStickContact(contacts, 2, 1, &factory);
}

TEST(Stagelet, LayoutCallsNeverReachTheFactory) {
  ::testing::StrictMock<MockFactory> factory;
  // A strict mock turns any call without an expectation into a failure, where a plain mock would
  // only print a warning.
  KStageplayAutoResize(&factory);
  KStageplayBindCameraForRole(0, 1, &factory);
  KStageplayMarkRole(1, 2, &factory);
  KStageplaySetBackgroundColor(0x191919, &factory);
  KStageplaySetCameraShowFlag(0, 1, &factory);
  KStageplaySetCameras(4, &factory);
  KStageplaySetFloorColors(1, 2, &factory);
  // This still reads 0 although the flag call above passed 1 for the same first argument.
  EXPECT_EQ(KStageplayGetCameraShowFlag(0, &factory), 0);
  EXPECT_EQ(KStageplayNewRole(&factory), 0);
}

}  // namespace
