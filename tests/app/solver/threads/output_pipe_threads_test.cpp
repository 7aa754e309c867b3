// Listeners created, changed and destroyed on two threads while a third delivers broadcasts.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cklib_double.h"
#include "tlcore/solver/output_pipe.h"

namespace {

using tlcore::solver::OutputPipe;

// What a handler touches; flagged once its listener's DestroyListener has returned.
struct Sink {
  // Atomic because the delivering thread runs the handlers while a churning thread owns the sink.
  std::atomic<int> frames{0};
  std::atomic<bool> destroyed{false};
};

// Two threads create, change and destroy listeners while a third fires broadcasts without a pause.
// A handler that finds its sink already flagged as destroyed counts as a late call, and there must
// be none.
TEST(OutputPipeThreads, NoHandlerRunsAfterItsListenerIsDestroyed) {
  ckdouble::Reset();
  ckdouble::SetRecording(false);
  OutputPipe pipe;
  pipe.Initialize();

  // A 64-byte header and 8 floats; the count written at offset 6 has to agree with that size.
  std::uint8_t frame[64 + 4 * 8] = {};
  const std::uint16_t floats = 8;
  std::memcpy(frame + 6, &floats, sizeof floats);

  std::atomic<bool> stop{false};
  std::atomic<int> deliveries{0};
  std::atomic<int> lateCalls{0};
  std::thread pusher([&] {
    while (!stop.load()) {
      ckdouble::FireBvhData(0, frame, reinterpret_cast<const float*>(frame + 64));
      ckdouble::FireCenterOfMass(0, "AID0-vect_Mass:0.100 0.200 0.300 ||");
      ckdouble::FireActionRecognition(0, "Fire");
      deliveries.fetch_add(1);
    }
  });

  constexpr int kRounds = 2000;
  // With true the sink is freed at the end of its round; with false it is kept until the thread
  // ends, so a late call finds live memory and can be counted.
  auto churn = [&](bool deleteSinksAtOnce) {
    std::vector<std::unique_ptr<Sink>> kept;
    for (int round = 0; round < kRounds; ++round) {
      auto sink = std::make_unique<Sink>();
      Sink* target = sink.get();
      // Holds a plain pointer that does not keep the sink alive, so its use relies on
      // DestroyListener having ended the calls.
      auto onData = [target, &lateCalls] {
        if (target->destroyed.load()) lateCalls.fetch_add(1);
        target->frames.fetch_add(1);
      };
      OutputPipe::Listener* listener = pipe.CreateListener(0);
      listener->SetBvhDataHandler([onData](auto, int) { onData(); });
      listener->SetCenterOfMassHandler([onData](int, float*) { onData(); });
      if (round % 3 == 0) {
        // Every third round a handler is added while paused, which mixes pausing and resuming into
        // the running deliveries.
        listener->SetPaused(true);
        listener->SetActionRecognitionHandler([onData](int, const char*, int) { onData(); });
        listener->SetPaused(false);
      }
      if (round % 5 == 0) listener->SetBvhDataHandler(nullptr);
      pipe.DestroyListener(listener);
      // Set after DestroyListener has returned, so a call still running during the destruction is
      // not counted as late.
      target->destroyed.store(true);
      // Freed at once, a late handler would touch freed memory (AddressSanitizer sees it).
      if (!deleteSinksAtOnce) kept.push_back(std::move(sink));
    }
  };

  while (deliveries.load() == 0) std::this_thread::yield();
  std::thread first(churn, true);
  std::thread second(churn, false);
  first.join();
  second.join();
  // The pusher stops after both threads are done, so deliveries go on up to the last destruction.
  stop.store(true);
  pusher.join();

  EXPECT_EQ(lateCalls.load(), 0);
  EXPECT_FALSE(ckdouble::SwitchOn(ckdouble::kBvhSwitch));
  EXPECT_FALSE(ckdouble::SwitchOn(ckdouble::kCenterOfMassSwitch));
  EXPECT_FALSE(ckdouble::SwitchOn(ckdouble::kActionSwitch));
  pipe.Release();
  // This setting lives outside the test, so it is turned on again for the tests that follow.
  ckdouble::SetRecording(true);
}

// The anchor listens throughout, so the switch must stay on however the two threads' creations and
// destructions interleave.
TEST(OutputPipeThreads, EveryBroadcastIsOnWhileAnyThreadListens) {
  ckdouble::Reset();
  ckdouble::SetRecording(false);
  OutputPipe pipe;
  pipe.Initialize();
  OutputPipe::Listener* anchor = pipe.CreateListener(0);
  anchor->SetBvhDataHandler([](auto, int) {});

  std::atomic<int> switchedOff{0};
  auto churn = [&] {
    for (int round = 0; round < 300; ++round) {
      OutputPipe::Listener* listener = pipe.CreateListener(0);
      listener->SetBvhDataHandler([](auto, int) {});
      pipe.DestroyListener(listener);
      // Looked at right after a destruction, the moment at which a wrong idea of who still listens
      // would turn the broadcast off.
      if (!ckdouble::SwitchOn(ckdouble::kBvhSwitch)) switchedOff.fetch_add(1);
    }
  };
  std::thread first(churn);
  std::thread second(churn);
  first.join();
  second.join();

  EXPECT_EQ(switchedOff.load(), 0) << "the broadcast went off while a listener remained";
  pipe.DestroyListener(anchor);
  EXPECT_FALSE(ckdouble::SwitchOn(ckdouble::kBvhSwitch));
  pipe.Release();
  ckdouble::SetRecording(true);
}

}  // namespace
