// Frames of two equipments pushed through the bridge on their own threads while the GUI thread
// creates, rebinds and destroys the actors of one of them and reads every bridge's actors. The
// pushing threads get their frames a few at a time, so no thread depends on another being
// scheduled fairly; a hang fails through the test's time-out.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "bridge_rig.h"

namespace {

using namespace bridgetest;
using tlcore::comm::kDrivaraFamily;
using tlcore::comm::kLegacyFamily;

// Delivers frames of sensors 1 to 34 to one equipment, as its I/O thread would.
class Pusher {
 public:
  explicit Pusher(FakeEquipment& equipment)
      : thread_([this, &equipment] {
          for (int n = 0;; ++n) {
            {
              std::unique_lock<std::mutex> lock(mutex_);
              changed_.wait(lock, [&] { return stop_ || allowed_ > pushed_; });
              if (stop_) return;
            }
            const bool delivered = equipment.Deliver(
                MotionFrame(static_cast<std::uint8_t>(n % 34 + 1), static_cast<std::uint16_t>(n)));
            {
              std::lock_guard<std::mutex> lock(mutex_);
              ++pushed_;
              if (delivered) ++delivered_;
            }
            changed_.notify_all();
          }
        }) {}
  ~Pusher() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  void Allow(int count) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      allowed_ += count;
    }
    changed_.notify_all();
  }
  bool WaitForAllowed() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(120), [&] { return pushed_ >= allowed_; });
  }
  int Delivered() {
    std::lock_guard<std::mutex> lock(mutex_);
    return delivered_;
  }

 private:
  std::mutex mutex_;  // guards the counters and stop_
  std::condition_variable changed_;
  bool stop_ = false;
  int allowed_ = 0;
  int pushed_ = 0;
  int delivered_ = 0;
  std::thread thread_;
};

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
  Pusher legacyFrames(legacy);
  Pusher hubFrames(hub);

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
    ASSERT_TRUE(legacyFrames.WaitForAllowed());
    ASSERT_TRUE(hubFrames.WaitForAllowed());
  }
  EXPECT_EQ(hubFrames.Delivered(), 12 * 20);
  hub.Report(3, 0);
  EXPECT_EQ(bridge.Actors().GetActorCount(), 0);
}

}  // namespace
