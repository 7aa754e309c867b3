// Frames of two equipments pushed through the bridge on their own threads while the GUI thread
// creates, rebinds and destroys the actors of one of them and reads every bridge's actors. The
// pushing threads get their frames a few at a time, so no thread depends on another being
// scheduled fairly; a hang fails through the test's time-out.
#include <gtest/gtest.h>

#include <functional>

#include "bridge_rig.h"
#include "threads/stepped_pusher.h"

namespace {

using namespace bridgetest;
using appsolvertest::SteppedPusher;
using tlcore::comm::kDrivaraFamily;
using tlcore::comm::kLegacyFamily;

// Delivers frames of sensors 1 to 34 to one equipment, as its I/O thread would.
std::function<bool(long long)> framesTo(FakeEquipment& equipment) {
  return [&equipment](long long n) {
    return equipment.Deliver(
        MotionFrame(static_cast<std::uint8_t>(n % 34 + 1), static_cast<std::uint16_t>(n)));
  };
}

TEST(DeviceBridgeThreads, PushesOnTwoThreadsWhileActorsAreCreatedReboundAndDestroyed) {
  FakeEquipment legacy(kLegacyFamily, {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                       13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
                       2, 48);
  FakeEquipment hub(kDrivaraFamily, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, 1,
                    120);
  BridgeRig bridge;
  tlcore::EquipmentExt* legacyExt = bridge.Ext(legacy);
  tlcore::EquipmentExt* hubExt = bridge.Ext(hub);
  hub.Report(1, 0);
  SteppedPusher legacyFrames(framesTo(legacy));
  SteppedPusher hubFrames(framesTo(hub));

  for (int round = 0; round < 12; ++round) {
    legacyFrames.Allow(20);
    hubFrames.Allow(20);
    switch (round % 3) {
      case 0:
        legacy.Report(45, 0);  // creates, or rebinds when listed
        break;
      case 1:
        legacy.Report(45, 0);
        EXPECT_LE(legacyExt->GetDeviceActors().size(), 2);
        break;
      default:
        legacy.Report(15, 0);  // sleep
        EXPECT_TRUE(legacyExt->GetDeviceActors().isEmpty());
        break;
    }
    EXPECT_EQ(hubExt->GetDeviceActors().size(), 1);
    ASSERT_TRUE(legacyFrames.WaitForAllowedPushes());
    ASSERT_TRUE(hubFrames.WaitForAllowedPushes());
  }
  EXPECT_EQ(hubFrames.Delivered(), 12 * 20);
  hub.Report(3, 0);
  EXPECT_EQ(bridge.Actors().GetActorCount(), 0);
}

}  // namespace
