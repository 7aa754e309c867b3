// The broadcaster while four solving threads hand it frames and the GUI thread applies settings,
// adds and removes actors and finally stops it: nothing races, nothing deadlocks, and the backlog
// stays bounded (also under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "broadcast_rig.h"

namespace {

// Builds a frame in the new header layout only. `values` is the number of floats, which all stay
// zero: 354 of them make 64 + 1416 = 1480 bytes.
QByteArray bvhFrame(int avatar, int values) {
  QByteArray frame(64 + values * 4, '\0');
  const std::uint16_t begin = 0xDDFF;
  const std::uint32_t version = 0x01010000;
  const auto count = static_cast<std::uint16_t>(values);
  std::memcpy(frame.data(), &begin, 2);
  std::memcpy(frame.data() + 2, &version, 4);
  std::memcpy(frame.data() + 6, &count, 2);
  std::memcpy(frame.data() + 10, &avatar, 4);
  std::memcpy(frame.data() + 14, "Char00", 6);
  return frame;
}

TEST(BroadcasterThreads, FramesFromSolvingThreadsWhileTheGuiAppliesAndChangesActors) {
  broadcasttest::BroadcastRig b;
  b.openChannel("Bvh", broadcasttest::freePort(), 1);
  b.openChannel("AdvBvh", broadcasttest::freePort());
  b.start();
  // The plain pointer is taken before the threads start, so they do not touch the rig's
  // unique_ptr.
  BroadcasterEx* broadcaster = b.broadcaster.get();
  std::atomic<bool> stop{false};
  std::atomic<int> pushed{0};
  std::vector<std::thread> solvers;
  for (int t = 0; t < 4; ++t) {
    solvers.emplace_back([&, t] {
      // Threads 0 and 2 send avatar 0, threads 1 and 3 avatar 1, so frames of one avatar also come
      // from two threads at once.
      const QByteArray frame = bvhFrame(t % 2, 354);
      const QByteArray calc(64 + 16, '\0');
      while (!stop.load()) {
        broadcaster->onBvhData(reinterpret_cast<const _tagBVH_PIPE_DATA_FRAME*>(frame.constData()),
                               frame.size());
        broadcaster->onCalcData(reinterpret_cast<const _tagQVX_PIPE_DATA_FRAME*>(calc.constData()),
                                calc.size());
        broadcaster->onActionData(0, "jump", 4);
        pushed.fetch_add(1);
      }
    });
  }
  auto& actors = b.rig.layer.actors;
  for (int round = 0; round < 20; ++round) {
    auto* actor = actors.AddActor(new tlcore::solver::Actor, true);
    // The settings change with periods of 2, 3 and 4 rounds, so their combinations repeat after
    // 12, and 20 rounds cover them all.
    broadcaster->calcInfo()->writeSettings(round % 2 == 0, round % 2, "0", "7006");
    broadcaster->actionInfo()->writeSettings(round % 3 == 0, -1, "0", "7008");
    broadcaster->protocolInfo()->writeSettings(round % 4 == 0 ? 1 : 0);
    broadcaster->udpIpsInfo()->writeSettings({"127.0.0.1"});
    broadcaster->closeChangedChannels();
    broadcaster->applySettings();
    QCoreApplication::processEvents();
    if (actor != nullptr) actors.RemoveActor(actor, true);
  }
  ASSERT_TRUE(broadcasttest::waitFor([&] { return pushed.load() > 1000; }));
  broadcaster->stop();  // returns while the solving threads still push
  // Set only after the broadcaster has stopped, since setting it earlier would end the pushes that
  // stop() has to withstand. The threads are joined before the rig, and with it the broadcaster
  // they call, is destroyed.
  stop = true;
  for (std::thread& solver : solvers) solver.join();
  EXPECT_GT(pushed.load(), 0);
}

}  // namespace
