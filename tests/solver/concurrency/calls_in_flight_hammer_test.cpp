// What an object's calls in flight are waited for before it goes: callers on several threads keep
// entering and leaving while one thread waits and then frees what they use, and an avatar goes
// while a packet is still on its way through its parser. Nothing is freed while a call uses it
// (the sanitizers see every access), and the wait ends once the last call has left.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "ck/session/avatar.h"
#include "ck/session/calls_in_flight.h"
#include "ck/session/multi_avatar_manager.h"
#include "support/latch.h"
#include "support/raw_packets.h"

namespace {

using testsupport::Latch;

TEST(CallsInFlight, ManyCallersMeetOneWaiterThatFreesWhatTheyUse) {
  constexpr int kCallers = 6;
  ck::CallsInFlight calls;
  auto shared = std::make_unique<std::vector<int>>(64, 7);
  const std::vector<int>* inUse = shared.get();
  std::atomic<bool> closing{false};
  std::atomic<int> callersAtWork{0};
  Latch everyCallerWorks;
  std::atomic<long long> sum{0};

  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&] {
      bool counted = false;
      for (;;) {
        const ck::CallsInFlight::Entry entry(calls);
        // A call that enters once the owner closes uses nothing.
        if (closing.load()) break;
        long long local = 0;
        for (int v : *inUse) local += v;
        sum += local;
        if (!counted && ++callersAtWork == kCallers) everyCallerWorks.Open();
        counted = true;
      }
    });
  }
  // The owner closes while every caller is at work, waits for the calls in flight and frees.
  const bool working = everyCallerWorks.Wait();
  EXPECT_TRUE(working) << "the callers never all started";
  closing.store(true);
  calls.WaitUntilNone();
  shared.reset();
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(calls.Count(), 0);
  EXPECT_GT(sum.load(), 0);
}

TEST(CallsInFlight, TheWaitEndsOnlyWhenTheLastHeldCallLeaves) {
  constexpr int kCallers = 4;
  ck::CallsInFlight calls;
  auto shared = std::make_unique<int>(42);
  int* value = shared.get();
  Latch entered[kCallers];
  Latch mayLeave[kCallers];
  std::atomic<int> seen{0};

  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&, c] {
      const ck::CallsInFlight::Entry entry(calls);
      entered[c].Open();
      mayLeave[c].Wait();
      seen += *value;  // read after the waiter began: it must still be there
    });
  }
  for (Latch& latch : entered) EXPECT_TRUE(latch.Wait());
  Latch waiting;
  std::thread owner([&] {
    waiting.Open();
    calls.WaitUntilNone();
    shared.reset();
  });
  EXPECT_TRUE(waiting.Wait());
  for (Latch& latch : mayLeave) latch.Open();
  for (std::thread& caller : callers) caller.join();
  owner.join();
  EXPECT_EQ(seen.load(), 42 * kCallers);
  EXPECT_EQ(calls.Count(), 0);
}

TEST(CallsInFlight, NoCallInFlightMeansNoWait) {
  ck::CallsInFlight calls;
  { const ck::CallsInFlight::Entry entry(calls); }
  calls.WaitUntilNone();
  EXPECT_EQ(calls.Count(), 0);
}

// The raw-sensor callback holds a packet inside the avatar's input while the avatar goes on
// another thread: the avatar waits for the packet to pass its parser.
struct HeldPacket {
  Latch inside;
  Latch mayGoOn;
  static void OnSample(void* user, int, const float*, const float*, const float*) {
    auto* held = static_cast<HeldPacket*>(user);
    held->inside.Open();
    held->mayGoOn.Wait();
  }
};

TEST(AvatarRelease, AnAvatarGoesOnlyAfterThePacketOnItsWayHasLeftItsParser) {
  ck::MultiAvatarManager manager;
  HeldPacket held;
  manager.Callbacks().rawSensorData = {&HeldPacket::OnSample, &held};
  auto avatar = std::make_unique<ck::Avatar>(manager, 0);
  avatar->Input().BindSensor(3, 40);
  const testsupport::Bytes packet = testsupport::sensorPacket(40);

  std::thread device([&] { avatar->Input().OnDevicePacket(packet.data()); });
  EXPECT_TRUE(held.inside.Wait()) << "the packet never reached the callback";
  Latch going;
  std::thread owner([&] {
    going.Open();
    avatar.reset();
  });
  EXPECT_TRUE(going.Wait());
  held.mayGoOn.Open();
  device.join();
  owner.join();
  EXPECT_EQ(avatar, nullptr);
  manager.Callbacks().rawSensorData = {};
}

}  // namespace
