/*
 * Checks the life of an avatar's set-up record: the values it is created with, how Release and
 * Init bring it back to them, and how captureAvatarSetup fills it from a live avatar. The
 * containers have one entry per bone, 167 in all.
 */
#include "ck/output/avatar_setup_record.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ck/session/avatar.h"
#include "ck/session/avatar_setup_snapshot.h"
#include "ck/session/multi_avatar_manager.h"
#include "ck/solving/kalman_params.h"

namespace {

TEST(AvatarSetupRecord, NewRecordHasTheDefaults) {
  const ck::AvatarSetupRecord r;
  EXPECT_EQ(r.name[0], '\0');
  EXPECT_EQ(r.combinationMode, 4);
  EXPECT_EQ(r.boneCount, 0);
  EXPECT_EQ(r.poseMask, 0);
  for (int b = 0; b < ck::kBoneCount; ++b) {
    EXPECT_EQ(r.sensorIds[static_cast<std::size_t>(b)], 0);
    EXPECT_EQ(r.acceleratorTypes[static_cast<std::size_t>(b)], 0);
  }
  ASSERT_EQ(r.directionsA.size(), 167u);
  ASSERT_EQ(r.directionsB.size(), 167u);
  ASSERT_EQ(r.directionsC.size(), 167u);
  EXPECT_FLOAT_EQ(r.directionsA[100].z(), 1.0f);
  EXPECT_FLOAT_EQ(r.directionsB[100].y(), -1.0f);
  EXPECT_FLOAT_EQ(r.directionsC[0].z(), 1.0f);
  for (int pose = 0; pose < 4; ++pose) {
    ASSERT_EQ(r.QuaternionSamples(pose)->size(), 167u);
    for (const auto& list : *r.QuaternionSamples(pose)) EXPECT_TRUE(list.empty());
    // Only poses 0 and 1 have vector samples. For 2 and 3 the accessor returns null, so callers
    // looping over the four poses must test the pointer.
    if (pose < 2) {
      ASSERT_EQ(r.VectorSamples(pose)->size(), 167u);
    } else {
      EXPECT_EQ(r.VectorSamples(pose), nullptr);
    }
  }
  EXPECT_TRUE(r.propInfos.empty());
  const KalmanParams defaults = ck::defaultKalmanParams();
  EXPECT_EQ(std::memcmp(&r.solverParams, &defaults, sizeof defaults), 0);
  for (std::uint8_t byte : r.integralState.bytes) ASSERT_EQ(byte, 0);
}

// Release empties the outer containers too, so indexing by bone is not allowed until Init has
// sized them again. The bone count is outside this cycle and keeps its 167.
TEST(AvatarSetupRecord, ReleaseAndInitStartOver) {
  ck::AvatarSetupRecord r;
  r.pose2Quaternions[3].push_back({1, 0, 0, 0});
  r.propInfos.push_back(PropInfo{});
  r.combinationMode = 1;
  r.boneCount = 167;
  r.Release();
  EXPECT_TRUE(r.directionsA.empty());
  EXPECT_TRUE(r.pose2Quaternions.empty());
  EXPECT_TRUE(r.propInfos.empty());
  r.Init();
  EXPECT_EQ(r.combinationMode, 4);
  EXPECT_EQ(r.boneCount, 167) << "Init leaves the bone count";
  EXPECT_TRUE(r.pose2Quaternions[3].empty());
}

// The fields set on the avatar differ from the record's defaults, so they must have been copied.
// The bone count also comes from the capture, as a new record holds 0.
TEST(AvatarSetupRecord, CaptureTakesTheAvatarsSetUp) {
  ck::MultiAvatarManager manager;
  ck::Avatar& avatar = *manager.CreateAvatar();
  avatar.SetName("Climber");
  avatar.Settings().SetSensorCombinationMode(1);
  avatar.Input().BindSensor(3, 44);
  avatar.Input().SetAcceleratorType(3, 2);
  ck::AvatarSetupRecord r;
  ck::captureAvatarSetup(avatar, r);
  EXPECT_STREQ(r.name, "Climber");
  EXPECT_EQ(r.combinationMode, 1);
  EXPECT_EQ(r.sensorIds[3], 44);
  EXPECT_EQ(r.acceleratorTypes[3], 2);
  EXPECT_EQ(r.boneCount, 167);
  EXPECT_FLOAT_EQ(r.bodyForward.y(), 1.0f);
}

}  // namespace
