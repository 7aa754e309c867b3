// A port the settings name is where the user says a device is. Its probe starts at once, even
// while every thread of the shared pool is taken by other ports' probes (each of which may wait
// out the probe's bound on a silent port), and a probe that found nothing there is made again, so
// that a hub that could not answer in time is still found. The machine's other ports keep the
// shared pool and are not probed again unasked.
#include <gtest/gtest.h>

#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <algorithm>
#include <memory>
#include <vector>

#include "discovery_support.h"

namespace {

using namespace discoverytest;
using tlcore::comm::internal::SerialportManager;

constexpr int kGenerousMs = 120000;

bool wasAnnounced(const Announcements& announced, const suitsim::Device& hub) {
  return std::any_of(announced.added.begin(), announced.added.end(),
                     [&](Equipment* e) { return e->GetPortName() == hub.path(); });
}

// Every thread of the shared pool busy until the object goes.
class BusySharedPool {
 public:
  BusySharedPool() {
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QThreadPool::globalInstance()->start([this] {
      started_.release();
      release_.acquire();
    });
    started_.acquire();
  }
  ~BusySharedPool() {
    release_.release();
    QThreadPool::globalInstance()->waitForDone();
    QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
  }

 private:
  QSemaphore started_, release_;
};

TEST(ConfiguredPorts, AreProbedAtOnceWhileTheSharedPoolIsBusy) {
  const std::unique_ptr<suitsim::Device> hub =
      simulate(deviceOptions(suitsim::DeviceKind::Drivara));
  const std::unique_ptr<suitsim::Device> other =
      simulate(deviceOptions(suitsim::DeviceKind::Drivara, "KCH02"));
  const PortList ports = {portOf(*other), portOf(*hub)};
  Announcements announced;
  SerialportManager manager([&] { return ports; });
  manager.SetConfiguredPorts([&] { return PortList{portOf(*hub)}; });
  manager.SetProbeBounds(kAnswerWaitedFor);
  {
    const BusySharedPool busy;
    ASSERT_TRUE(manager.Start(&announced, 0x10));
    std::vector<Equipment*> list;
    manager.GetEquipments(list);
    EXPECT_TRUE(QTest::qWaitFor([&] { return wasAnnounced(announced, *hub); }, kGenerousMs))
        << "the configured port's probe waited for the shared pool";
    EXPECT_FALSE(wasAnnounced(announced, *other)) << "the other port's probe needs the pool";
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return wasAnnounced(announced, *other); }, kGenerousMs));
  manager.Stop();
  equipmenttest::deliverQueued();
}

TEST(ConfiguredPorts, AreProbedAgainUntilTheirDeviceAnswers) {
  const std::unique_ptr<suitsim::Device> configured =
      simulate(deviceOptions(suitsim::DeviceKind::Drivara));
  const std::unique_ptr<suitsim::Device> unnamed =
      simulate(deviceOptions(suitsim::DeviceKind::Drivara, "KCH02"));
  configured->setSilent(true);
  unnamed->setSilent(true);
  const PortList ports = {portOf(*configured), portOf(*unnamed)};
  Announcements announced;
  SerialportManager manager([&] { return ports; });
  manager.SetConfiguredPorts([&] { return PortList{portOf(*configured)}; });
  ASSERT_TRUE(manager.Start(&announced, 0x10));
  std::vector<Equipment*> list;
  manager.GetEquipments(list);
  // Both first probes find nothing, within the product's bounds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return manager.CheckingCount() == 0; }, kGenerousMs));
  EXPECT_TRUE(announced.added.empty());

  // The probes made again wait for the answers as long as a busy machine needs.
  manager.SetProbeBounds(kAnswerWaitedFor);
  configured->setSilent(false);
  unnamed->setSilent(false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return wasAnnounced(announced, *configured); }, kGenerousMs));
  EXPECT_FALSE(wasAnnounced(announced, *unnamed));
  EXPECT_FALSE(manager.IsChecking(portOf(*unnamed))) << "only the configured port is asked again";
  manager.Stop();
  equipmenttest::deliverQueued();
}

}  // namespace
