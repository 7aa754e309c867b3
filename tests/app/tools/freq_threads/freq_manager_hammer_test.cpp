// The radio-channel manager's procedures while every thread of the road runs: the simulated hub's
// device thread answering and streaming, the helper's I/O thread sending and reporting, the GUI
// thread running the sessions, and watchers reading the hub's status all the while.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <atomic>
#include <thread>
#include <vector>

#include "hub_rig.h"
#include "tools/freq_manager.h"

namespace {

using namespace toolstest;

TEST(FreqManagerUnderThreads, ConnectsAndSwitchesWhileTheHubIsWatched) {
  suitsim::DeviceOptions hub = kinodeProHub();
  hub.sensorsLeftOnChannel = {5};
  hub.leftOnChannelTimes = 1;
  DeviceRig devices({hub});
  ASSERT_TRUE(devices.WaitForEquipments(1));
  FreqManager manager(nullptr, devices.manager.get(), &devices.holder);
  ASSERT_TRUE(manager.FindEquipment());
  ASSERT_TRUE(manager.WatchEquipments());
  QStringList aborts;
  QObject::connect(&manager, &EquipmentOperator::SigAbort,
                   [&aborts](const QString& text) { aborts << text; });
  QSignalSpy connected(&manager, &FreqManager::SigDidConnected);
  QSignalSpy switched(&manager, &FreqManager::SigDidFreqSwitched);

  std::atomic<bool> stop{false};
  std::atomic<std::size_t> seen{0};
  std::vector<std::thread> watchers;
  for (int i = 0; i < 3; ++i) {
    watchers.emplace_back([&] {
      while (!stop.load()) {
        seen.store(devices.simulated[0]->status().commands.size());
        std::this_thread::yield();
      }
    });
  }

  manager.ShutdownDevice();
  manager.ConnectDevice();
  const bool connectedOnce = QTest::qWaitFor([&] { return connected.size() == 1; }, 120000);
  manager.SwitchFreqChannel(2);
  const bool firstSwitch = QTest::qWaitFor([&] { return switched.size() == 1; }, 240000);
  manager.SwitchFreqChannel(0);
  const bool secondSwitch = QTest::qWaitFor([&] { return switched.size() == 2; }, 240000);
  stop.store(true);
  for (std::thread& watcher : watchers) watcher.join();

  ASSERT_TRUE(connectedOnce) << aborts.join('|').toStdString();
  ASSERT_TRUE(firstSwitch) << aborts.join('|').toStdString();
  ASSERT_TRUE(secondSwitch) << aborts.join('|').toStdString();
  EXPECT_TRUE(aborts.isEmpty());
  QVector<int> suit;
  for (int joint = 0; joint < 17; ++joint) suit.append(joint);
  // Sensor 5 stayed behind once and was brought back by the first switch's recovery.
  EXPECT_EQ(switched[0][0].value<QVector<int>>(), suit);
  EXPECT_EQ(switched[0][1].toInt(), 2);
  EXPECT_EQ(switched[1][0].value<QVector<int>>(), suit);
  EXPECT_EQ(switched[1][1].toInt(), 0);
  EXPECT_GT(seen.load(), 0u);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
