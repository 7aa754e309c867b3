// The equipments manager on simulated hubs: the mode word decides what starts and which family a
// probe may report, the listeners are swapped and told, and a port named in the settings before
// the start becomes an equipment at the first listing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "discovery_support.h"
#include "tlcore/comm/equipment/drivara_helper.h"
#include "tlcore/comm/manager/equipments_manager.h"

namespace {

using namespace discoverytest;
using equipmenttest::WaitFor;
using tlcore::comm::EquipmentsManager;

class Listener : public EquipmentsManager::IEquipmentsDelegate {
 public:
  void OnNewEquipment(Equipment* equipment) override { added.push_back(equipment); }
  void OnEquipmentLost(Equipment* equipment) override { lost.push_back(equipment); }
  std::vector<Equipment*> added;
  std::vector<Equipment*> lost;
};

bool Settled(EquipmentsManager& manager) {
  return WaitFor([&] { return manager.GetSerialportManager()->CheckingCount() == 0; });
}

TEST(EquipmentsManager, StartupModeFindsDrivaraHubsAndReleaseEndsThem) {
  auto hub = Simulate(Options(suitsim::DeviceKind::Drivara));
  PortList ports{PortOf(*hub)};
  EquipmentsManager manager([&] { return ports; });
  Listener listener;
  EXPECT_EQ(manager.SetEquipmentsDelegate(&listener), nullptr);
  ASSERT_TRUE(manager.Initialize(EquipmentsManager::kStartupMode));
  EXPECT_EQ(manager.GetSerialportManager()->FamilyMask(), 0x10u);

  std::vector<Equipment*> list{nullptr, nullptr};
  manager.GetEquipments(list);
  EXPECT_TRUE(list.empty());
  ASSERT_TRUE(Settled(manager));
  ASSERT_EQ(listener.added.size(), 1u);
  EXPECT_EQ(listener.added[0]->family, tlcore::comm::kDrivaraFamily);

  list = {nullptr, listener.added[0], nullptr};
  manager.GetEquipments(list);
  EXPECT_EQ(list, std::vector<Equipment*>{listener.added[0]});

  manager.Release();
  EXPECT_TRUE(listener.lost.empty());
  // The equipment is gone: listing again finds nothing and probes the port afresh.
  manager.GetEquipments(list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(manager.GetSerialportManager()->CheckingCount(), 1u);
  ASSERT_TRUE(Settled(manager));
  manager.Release();
}

TEST(EquipmentsManager, SerialPortsWithoutFamilyBitsRejectEveryDevice) {
  auto hub = Simulate(Options(suitsim::DeviceKind::Drivara));
  auto legacy = Simulate(Options(suitsim::DeviceKind::Legacy));
  PortList ports{PortOf(*hub), PortOf(*legacy)};
  EquipmentsManager manager([&] { return ports; });
  Listener listener;
  manager.SetEquipmentsDelegate(&listener);
  ASSERT_TRUE(manager.Initialize(0x02));
  EXPECT_EQ(manager.GetSerialportManager()->FamilyMask(), 0u);
  std::vector<Equipment*> list;
  manager.GetEquipments(list);
  EXPECT_EQ(manager.GetSerialportManager()->CheckingCount(), 2u);
  ASSERT_TRUE(Settled(manager));
  EXPECT_TRUE(listener.added.empty());
  manager.GetEquipments(list);
  EXPECT_TRUE(list.empty());
  ASSERT_TRUE(Settled(manager));
  manager.Release();
}

TEST(EquipmentsManager, TheNetworkSideCannotStartYet) {
  EquipmentsManager manager([] { return PortList(); });
  EXPECT_FALSE(manager.Initialize(0x0A));
  EXPECT_EQ(manager.GetSerialportManager(), nullptr);
  std::vector<Equipment*> list{nullptr};
  manager.GetEquipments(list);
  EXPECT_TRUE(list.empty());
}

TEST(EquipmentsManager, ListenersAreSwappedAndTheAddressIsKept) {
  EquipmentsManager manager([] { return PortList(); });
  Listener first, second;
  EquipmentsManager::IDelegate addressListener;
  EXPECT_EQ(manager.SetEquipmentsDelegate(&first), nullptr);
  EXPECT_EQ(manager.SetEquipmentsDelegate(&second), &first);
  EXPECT_EQ(manager.GetEquipmentsDelegate(), &second);
  EXPECT_EQ(manager.SetDelegate(&addressListener), nullptr);
  EXPECT_EQ(manager.SetDelegate(nullptr), &addressListener);

  EXPECT_EQ(manager.SetNetAddress(NetAddress("127.0.0.1", 9000)), 0);
  EXPECT_EQ(manager.GetNetAddress().GetAddress(), "127.0.0.1");
  EXPECT_EQ(manager.GetNetAddress().GetPort(), 9000);
}

TEST(EquipmentsManager, APortNamedInTheSettingsBeforeTheStartIsFoundByTheFirstListing) {
  QTemporaryDir settings;
  ASSERT_TRUE(settings.isValid());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  QCoreApplication::setOrganizationName("OrvaneTest");
  QCoreApplication::setApplicationName("Discovery");

  auto hub = Simulate(Options(suitsim::DeviceKind::Drivara));
  QSettings().setValue(tlcore::comm::internal::ExtraSerialPortsKey(),
                       QStringList{QString::fromStdString(hub->path())});
  EquipmentsManager manager(tlcore::comm::internal::ListExtraPorts);
  Listener listener;
  manager.SetEquipmentsDelegate(&listener);
  ASSERT_TRUE(manager.Initialize(EquipmentsManager::kStartupMode));
  std::vector<Equipment*> list;
  manager.GetEquipments(list);
  ASSERT_TRUE(Settled(manager));
  ASSERT_EQ(listener.added.size(), 1u);
  EXPECT_EQ(listener.added[0]->GetPortName(), hub->path());
  manager.Release();
}

}  // namespace

namespace {

// The road a user takes: a hub appears after the start, the watcher sees it, the probe finds a
// Drivara hub, and the equipment connects.
TEST(EquipmentsManagerEndToEnd, AHubPluggedAfterTheStartConnects) {
  PortList ports;
  EquipmentsManager manager([&] { return ports; });
  Listener listener;
  manager.SetEquipmentsDelegate(&listener);
  ASSERT_TRUE(manager.Initialize(EquipmentsManager::kStartupMode));

  auto hub = Simulate(Options(suitsim::DeviceKind::Drivara));
  ports = {PortOf(*hub)};
  manager.GetSerialportManager()->Notification()->Poll();
  ASSERT_TRUE(Settled(manager));
  ASSERT_EQ(listener.added.size(), 1u);

  Equipment* equipment = listener.added[0];
  equipmenttest::ResultLog log;
  equipment->SetDelegate(&log);
  auto* helper = static_cast<tlcore::comm::DrivaraHelper*>(equipment->GetHelper());
  ASSERT_TRUE(helper->LtsConnect());
  ASSERT_TRUE(log.WaitFor(1));
  EXPECT_EQ(log.Find(1)->result, 0u);
  manager.Release();
}

}  // namespace
