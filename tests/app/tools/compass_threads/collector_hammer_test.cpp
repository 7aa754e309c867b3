// The compass-data listener and its collectors while a thread pushes samples without pause, as
// the helper's I/O thread does, and the GUI thread starts, finishes, aborts and deletes
// collectors one after another (also under ThreadSanitizer): no sample reaches a collector that
// has been let go of, and every collector's lists stay whole samples.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <thread>

#include "scripted_equipment.h"
#include "tools/compass_data_collector.h"

namespace {

using namespace toolstest;
using drivara::CompassDataCollector2;
using drivara::CompassDataListener;

TEST(CompassDataListenerHammer, CollectorsComeAndGoWhileSamplesPour) {
  tlcore::comm::EquipmentsManager manager([] { return tlcore::comm::internal::PortList(); });
  ScriptedEquipment equipment;
  std::atomic<bool> stop{false};
  std::atomic<long> pushed{0};
  std::vector<std::thread> pushers;
  for (int t = 0; t < 2; ++t) {
    pushers.emplace_back([&stop, &pushed, t] {
      std::uint16_t value = 0;
      while (!stop.load()) {
        const auto sensor = static_cast<std::uint8_t>(1 + (value + t) % 4);
        CompassDataListener::Instance().OnCompassData(sensor, value, value, value);
        ++value;
        pushed.fetch_add(1);
      }
    });
  }
  for (int round = 0; round < 600; ++round) {
    auto* collector = new CompassDataCollector2(&equipment, {1, 2, 3}, &manager);
    collector->Begin();
    equipment.Deliver(result(27, 0));
    // Let samples reach it.
    const long before = pushed.load();
    while (pushed.load() < before + 20) std::this_thread::yield();
    switch (round % 3) {
      case 0:
        collector->FinishCollection();
        break;
      case 1:
        collector->Abort("User cancel");
        break;
      default:
        break;  // deleted while it collects
    }
    if (round % 3 != 2) {
      const CompassDataCollector2::Samples frozen = collector->GetSamples();
      while (pushed.load() < before + 60) std::this_thread::yield();
      EXPECT_EQ(collector->GetSamples(), frozen) << "round " << round;
      for (const QVector<short>& values : frozen) ASSERT_EQ(values.size() % 3, 0);
      EXPECT_FALSE(frozen.contains(4));
    }
    delete collector;
    EXPECT_EQ(CompassDataListener::Instance().Target(), nullptr);
  }
  stop = true;
  for (std::thread& pusher : pushers) pusher.join();
}

}  // namespace
