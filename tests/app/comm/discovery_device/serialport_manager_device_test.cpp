// The serial-port manager over a port list the test controls, on simulated devices: probes started
// once per port, equipments announced on the GUI thread, rejected ports forgotten, unplugged
// devices ended cleanly.
#include <gtest/gtest.h>

#include "discovery_support.h"

namespace {

using namespace discoverytest;
using equipmenttest::waitFor;
using tlcore::comm::SerialportEquipment;
using tlcore::comm::internal::SerialportManager;

struct Fixture {
  PortList ports;
  Announcements announced;
  SerialportManager manager{[this] { return ports; }};
  Fixture() { manager.SetProbeBounds(kAnswerWaitedFor); }
  ~Fixture() { manager.Stop(); }

  std::vector<Equipment*> List() {
    std::vector<Equipment*> list;
    manager.GetEquipments(list);
    return list;
  }
  // Lets every running probe report.
  bool Settled() {
    return waitFor([&] { return manager.CheckingCount() == 0; });
  }
};

TEST(SerialportManager, ADrivaraHubBecomesOneAnnouncedEquipment) {
  auto hub = simulate(deviceOptions(suitsim::DeviceKind::Drivara));
  Fixture f;
  ASSERT_TRUE(f.manager.Start(&f.announced, 0x10));
  f.ports = {portOf(*hub)};

  // Two listings while the probe runs start one probe; its result waits for the event loop.
  EXPECT_TRUE(f.List().empty());
  EXPECT_TRUE(f.List().empty());
  EXPECT_EQ(f.manager.CheckingCount(), 1u);
  ASSERT_TRUE(f.Settled());
  EXPECT_EQ(hub->status().commands.size(), 1u);

  ASSERT_EQ(f.announced.added.size(), 1u);
  EXPECT_TRUE(f.announced.onMainThread);
  auto* equipment = dynamic_cast<SerialportEquipment*>(f.announced.added[0]);
  ASSERT_NE(equipment, nullptr);
  EXPECT_EQ(equipment->family, tlcore::comm::kDrivaraFamily);
  EXPECT_EQ(equipment->GetPortName(), hub->path());
  EXPECT_EQ(equipment->GetConnectionType(), 2);

  // Stale entries go; the current equipment is found again by its port.
  std::vector<Equipment*> list{nullptr, equipment, nullptr};
  list.clear();
  f.manager.GetEquipments(list);
  EXPECT_EQ(list, std::vector<Equipment*>{equipment});
  EXPECT_EQ(f.manager.CheckingCount(), 0u);
}

TEST(SerialportManager, RejectedPortsLeaveTheCheckingListAndAreProbedAgainLater) {
  auto tamber = simulate(deviceOptions(suitsim::DeviceKind::Drivara, "CKH01"));
  Fixture f;
  ASSERT_TRUE(f.manager.Start(&f.announced, 0x10));
  f.ports = {portOf(*tamber)};
  f.List();
  EXPECT_TRUE(f.manager.IsChecking(f.ports[0]));
  ASSERT_TRUE(f.Settled());
  EXPECT_TRUE(f.announced.added.empty());
  EXPECT_TRUE(f.List().empty());
  EXPECT_TRUE(f.manager.IsChecking(f.ports[0]));
  ASSERT_TRUE(f.Settled());
  EXPECT_TRUE(f.announced.added.empty());
}

TEST(SerialportManager, UnpluggedHubIsLostThenDestroyedAndANewPortBecomesANewEquipment) {
  auto hub = simulate(deviceOptions(suitsim::DeviceKind::Drivara));
  Fixture f;
  ASSERT_TRUE(f.manager.Start(&f.announced, 0x10));
  PortWatcher* watcher = f.manager.Notification();
  ASSERT_NE(watcher, nullptr);

  // Plugged after the start: the watcher reports it and the probe finds the hub.
  f.ports = {portOf(*hub)};
  watcher->Poll();
  ASSERT_TRUE(f.Settled());
  ASSERT_EQ(f.announced.added.size(), 1u);
  Equipment* first = f.announced.added[0];

  // The simulator closes its end; the port goes from the list.
  const std::string path = hub->path();
  hub.reset();
  f.ports.clear();
  watcher->Poll();
  ASSERT_EQ(f.announced.lost.size(), 1u);
  EXPECT_EQ(f.announced.lost[0], first);
  EXPECT_EQ(f.announced.lostPort, path);
  EXPECT_TRUE(f.List().empty());

  auto next = simulate(deviceOptions(suitsim::DeviceKind::Drivara));
  f.ports = {portOf(*next)};
  watcher->Poll();
  ASSERT_TRUE(f.Settled());
  ASSERT_EQ(f.announced.added.size(), 2u);
  EXPECT_EQ(f.announced.added[1]->GetPortName(), next->path());
  EXPECT_EQ(f.List(), std::vector<Equipment*>{f.announced.added[1]});
  EXPECT_TRUE(f.announced.onMainThread);
}

TEST(SerialportManager, StopEndsEveryEquipment) {
  auto a = simulate(deviceOptions(suitsim::DeviceKind::Drivara));
  auto b = simulate(deviceOptions(suitsim::DeviceKind::Drivara));
  Fixture f;
  ASSERT_TRUE(f.manager.Start(&f.announced, 0x10));
  f.ports = {portOf(*a), portOf(*b)};
  f.List();
  ASSERT_TRUE(f.Settled());
  ASSERT_EQ(f.List().size(), 2u);
  f.manager.Stop();
  EXPECT_EQ(f.manager.Notification(), nullptr);
  EXPECT_TRUE(f.announced.lost.empty());
  // Nothing is left: the ports are probed afresh.
  EXPECT_TRUE(f.List().empty());
  ASSERT_TRUE(f.Settled());
}

}  // namespace
