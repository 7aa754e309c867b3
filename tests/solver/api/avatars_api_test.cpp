/*
 * Checks avatar management and sensor binding through the C interface, mostly at the edges of the
 * accepted ranges. Calls report failure in different ways: some return the error code itself,
 * others a neutral value such as 0, -1 or null with the code left in CkGetLastErrorCode. The tests
 * therefore often check both the result and that code.
 */
#include <gtest/gtest.h>

#include <string>

#include "CkLib.h"
#include "support/ck_fixture.h"

namespace {

class AvatarsApi : public CkLibTest {};

TEST_F(AvatarsApi, IndicesFollowCreationAndRemoval) {
  EXPECT_EQ(CkCreateAvatar(), 0);
  EXPECT_EQ(CkCreateAvatar(), 1);
  EXPECT_EQ(CkCreateAvatar(), 2);
  ASSERT_EQ(CkSetAvatarName(2, "Third"), 0);
  // Removing avatar 1 leaves two, and the one behind it moves down, so "Third" is then found at
  // index 1.
  EXPECT_EQ(CkRemoveAvatar(1), 2);
  char name[32];
  ASSERT_EQ(CkGetAvatarName(1, name, sizeof name), 5);
  EXPECT_STREQ(name, "Third");
}

TEST_F(AvatarsApi, DefaultNameAndBufferSize) {
  CkCreateAvatar();
  char name[9];
  // "Avatar00" has 8 characters and needs 9 bytes with its terminator. A buffer of 8 is refused
  // with 25, which is the error code and not a length.
  EXPECT_EQ(CkGetAvatarName(0, name, 9), 8);
  EXPECT_STREQ(name, "Avatar00");
  EXPECT_EQ(CkGetAvatarName(0, name, 8), 25);
  EXPECT_EQ(CkGetLastErrorCode(), 25);
  EXPECT_EQ(CkGetAvatarName(3, name, 9), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 500);
}

TEST_F(AvatarsApi, NamesOf32CharactersOrMoreAreRefused) {
  CkCreateAvatar();
  EXPECT_EQ(CkSetAvatarName(0, std::string(31, 'a').c_str()), 0);
  EXPECT_EQ(CkSetAvatarName(0, std::string(32, 'b').c_str()), 503);
  char name[64];
  CkGetAvatarName(0, name, sizeof name);
  // The refused name of 32 characters has not replaced the earlier one.
  EXPECT_EQ(std::string(name), std::string(31, 'a'));
}

TEST_F(AvatarsApi, NewAvatarIsInFullBodyMode) {
  CkCreateAvatar();
  EXPECT_EQ(CkGetSensorCombinationMode(0), 2);
  // For an avatar that does not exist the answer is 4, a value that CkSetSensorCombinationMode
  // refuses.
  EXPECT_EQ(CkGetSensorCombinationMode(1), 4);
  EXPECT_EQ(CkGetLastErrorCode(), 500);
}

class SensorBinding : public CkLibTest {};

TEST_F(SensorBinding, SuitTypeZeroGivesEachOfTwoAvatarsSeventeenIds) {
  ASSERT_EQ(CkSetSensorSuitType(0), 0);
  CkCreateAvatar();
  CkCreateAvatar();
  // With two avatars the ids are split into blocks of 17, so avatar 1 owns 18 to 34. Id 17 is the
  // last of avatar 0 and is refused here.
  EXPECT_EQ(CkBindSensor(1, 0, 18), 1);
  EXPECT_EQ(CkBindSensor(1, 0, 34), 1);
  EXPECT_EQ(CkBindSensor(1, 0, 17), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 304);
  EXPECT_EQ(CkBindSensor(0, 0, 0), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 304);
  EXPECT_EQ(CkGetBoneIndexBySensorId(1, 17), -1);
  EXPECT_EQ(CkGetLastErrorCode(), 502);
}

TEST_F(SensorBinding, SuitTypeOneGivesEveryAvatarTheWholeIdSpace) {
  for (int i = 0; i < 4; ++i) CkCreateAvatar();
  EXPECT_EQ(CkBindSensor(3, 5, 255), 1);
  EXPECT_EQ(CkBindSensor(3, 5, 256), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 304);
  // The refused bind of id 256 leaves the earlier binding of 255 in place.
  EXPECT_EQ(CkGetSensorId(3, 5), 255);
}

TEST_F(SensorBinding, OneAvatarOfSuitTypeZeroHasTheWholeIdSpace) {
  CkSetSensorSuitType(0);
  CkCreateAvatar();
  // The split into blocks does not apply to a single avatar: id 200 is accepted, and the limits
  // are again 1 and 255.
  EXPECT_EQ(CkBindSensor(0, 10, 0), 0);
  EXPECT_EQ(CkBindSensor(0, 10, 256), 0);
  EXPECT_EQ(CkBindSensor(0, 10, 200), 1);
  EXPECT_EQ(CkRemoveSensor(0, 10), 1);
  EXPECT_EQ(CkGetSensorId(0, 10), 0);
}

TEST_F(SensorBinding, QueriesAnswerFromTheBinding) {
  CkCreateAvatar();
  CkBindSensor(0, 6, 12);
  // The same sensor goes on a second bone. The lookup by sensor then answers bone 3, while bone 6
  // still reports sensor 12.
  CkBindSensor(0, 3, 12);
  EXPECT_EQ(CkGetBoneIndexBySensorId(0, 12), 3);
  EXPECT_STREQ(CkGetBoneNameBySensorId(0, 12), "RightFoot");
  EXPECT_EQ(CkIsBindingSensor(0, 6), 12);
  EXPECT_EQ(CkGetBoneIndexBySensorId(0, 99), -1);
  EXPECT_EQ(CkGetLastErrorCode(), 0) << "an unused id in the block is not an error";
  EXPECT_EQ(CkGetBoneNameBySensorId(0, 99), nullptr);
  EXPECT_EQ(CkGetLastErrorCode(), 302);
  EXPECT_STREQ(CkGetBoneName(0, 0), "Hips");
  EXPECT_EQ(CkGetBoneName(0, 167), nullptr);
  EXPECT_EQ(CkGetLastErrorCode(), 504);
  EXPECT_EQ(CkResetBoneMapping(0), 1);
  EXPECT_EQ(CkGetSensorId(0, 6), 0);
}

TEST_F(SensorBinding, BoneAndAvatarChecksComeInOrder) {
  CkCreateAvatar();
  // Each call has several wrong arguments, so the code shows which check comes first: the avatar
  // (500), then the bone (504), both ahead of the sensor id.
  EXPECT_EQ(CkBindSensor(1, 200, 0), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 500);
  EXPECT_EQ(CkBindSensor(0, 167, 0), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 504);
  // A bad bone gives -1, which keeps it apart from 0, the answer for a bone without a sensor.
  EXPECT_EQ(CkGetSensorId(0, 167), -1);
  EXPECT_EQ(CkGetLastErrorCode(), 504);
}

TEST_F(SensorBinding, CombinationModeChecks) {
  CkCreateAvatar();
  // Mode 4 gets 300 from the check but 22 from the setter below, so the two calls do not share one
  // range.
  EXPECT_EQ(CkCheckSensorBindingMode(0, 4), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 300);
  EXPECT_EQ(CkCheckSensorBindingMode(0, 5), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 301);
  EXPECT_EQ(CkSetSensorCombinationMode(0, 4), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 22);
  EXPECT_EQ(CkSetSensorCombinationMode(0, 0), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 300);
  // Mode 0 was refused just before for want of sensors; one sensor on bone 9 is enough for it.
  CkBindSensor(0, 9, 3);
  EXPECT_EQ(CkSetSensorCombinationMode(0, 0), 1);
  EXPECT_EQ(CkGetSensorCombinationMode(0), 0);
  EXPECT_EQ(CkCheckSensorBindingMode(3, 0), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 500);
}

TEST_F(SensorBinding, AcceleratorTypes) {
  CkCreateAvatar();
  EXPECT_EQ(CkSetSensorAcceleratorType(0, 10, 3), 22);
  EXPECT_EQ(CkSetSensorAcceleratorType(0, 10, 2), 0);
  EXPECT_EQ(CkGetSensorAcceleratorType(0, 10), 2);
  // The answer for a bad bone is 3, a value the setter refuses, so it cannot be mistaken for a
  // stored type.
  EXPECT_EQ(CkGetSensorAcceleratorType(0, 167), 3);
  EXPECT_EQ(CkGetLastErrorCode(), 504);
  EXPECT_EQ(CkSetSensorAcceleratorType(1, 10, 1), 500);
}

TEST_F(SensorBinding, SuitTypeAndRunningModeRefuseUnknownValues) {
  EXPECT_EQ(CkGetSensorSuitType(), 1);
  EXPECT_EQ(CkSetSensorSuitType(2), 22);
  EXPECT_EQ(CkSetSensorSuitType(-1), 22);
  EXPECT_EQ(CkGetSensorSuitType(), 1);
  // The result of this call is not looked at; the refusal shows in the last error code and in the
  // unchanged mode.
  CkSetRunningMode(2);
  EXPECT_EQ(CkGetLastErrorCode(), 22);
  EXPECT_EQ(CkGetRunningMode(), 0);
}

TEST_F(SensorBinding, LeavingRawModeRestoresTheLiveAvatarsAndBindings) {
  for (int i = 0; i < 3; ++i) CkCreateAvatar();
  CkBindSensor(0, 1, 11);
  CkBindSensor(2, 14, 250);
  CkSetSensorAcceleratorType(2, 14, 1);
  CkSetRunningMode(1);
  CkSetRunningMode(1);  // the same mode takes no second snapshot
  // While a recording is processed the avatars are replaced.
  CkRemoveAvatar(2);
  // Removed from the highest index down, since removing avatar 1 first would have moved the last
  // one into its place.
  CkRemoveAvatar(1);
  CkResetBoneMapping(0);
  // Going back to mode 0 brings back the state from before mode 1: three avatars, their sensors
  // and the accelerator type.
  CkSetRunningMode(0);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  ASSERT_EQ(CkGetAvatarCount(), 3);
  EXPECT_EQ(CkGetSensorId(0, 1), 11);
  EXPECT_EQ(CkGetSensorId(2, 14), 250);
  EXPECT_EQ(CkGetSensorAcceleratorType(2, 14), 1);
}

}  // namespace
