// The equipments manager on simulated hubs: the mode word decides what starts and which family a
// probe may report, a released manager probes nothing until it starts again, the listeners are
// swapped and told, a port named in the settings before the start becomes an equipment at the first
// listing, and a hub named after it streams into the solver library.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>

#include "CkLib.h"

#include "discovery_support.h"
#include "tlcore/comm/equipment/drivara_helper.h"
#include "tlcore/comm/manager/equipments_manager.h"

namespace {

using namespace discoverytest;
using tlcore::comm::EquipmentsManager;

class Listener : public EquipmentsManager::IEquipmentsDelegate {
 public:
  void OnNewEquipment(Equipment* equipment) override { added.push_back(equipment); }
  void OnEquipmentLost(Equipment* equipment) override { lost.push_back(equipment); }
  std::vector<Equipment*> added;
  std::vector<Equipment*> lost;
};

bool settled(EquipmentsManager& manager) {
  return equipmenttest::waitFor(
      [&] { return manager.GetSerialportManager()->CheckingCount() == 0; });
}

// The application's settings in a folder of the test's own, gone with the test.
class ScopedSettings {
 public:
  ScopedSettings() {
    EXPECT_TRUE(folder_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder_.path());
    QCoreApplication::setOrganizationName("OrvaneTest");
    QCoreApplication::setApplicationName("Discovery");
  }
  // Names the extra serial ports of the settings.
  void NamePorts(const std::vector<std::string>& paths) {
    QStringList list;
    for (const std::string& path : paths) list << QString::fromStdString(path);
    QSettings().setValue(tlcore::comm::internal::ExtraSerialPortsKey(), list);
  }

 private:
  QTemporaryDir folder_;
};

TEST(EquipmentsManager, StartupModeFindsDrivaraHubsAndReleaseEndsThem) {
  auto hub = simulate(deviceOptions(suitsim::DeviceKind::Drivara));
  PortList ports{portOf(*hub)};
  EquipmentsManager manager([&] { return ports; });
  manager.GetSerialportManager()->SetProbeBounds(kAnswerWaitedFor);
  Listener listener;
  EXPECT_EQ(manager.SetEquipmentsDelegate(&listener), nullptr);
  ASSERT_TRUE(manager.Initialize(EquipmentsManager::kStartupMode));
  EXPECT_EQ(manager.GetSerialportManager()->FamilyMask(), 0x10u);

  std::vector<Equipment*> list{nullptr, nullptr};
  manager.GetEquipments(list);
  EXPECT_TRUE(list.empty());
  ASSERT_TRUE(settled(manager));
  ASSERT_EQ(listener.added.size(), 1u);
  EXPECT_EQ(listener.added[0]->family, tlcore::comm::kDrivaraFamily);

  list = {nullptr, listener.added[0], nullptr};
  manager.GetEquipments(list);
  EXPECT_EQ(list, std::vector<Equipment*>{listener.added[0]});

  manager.Release();
  EXPECT_TRUE(listener.lost.empty());
  // The equipment is gone, and a released manager lists nothing and probes nothing: a listing
  // during the shutdown starts no probe that would outlive it.
  manager.GetEquipments(list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(manager.GetSerialportManager()->CheckingCount(), 0u);
  // Started again, the first listing probes the port afresh and finds the hub once more.
  ASSERT_TRUE(manager.Initialize(EquipmentsManager::kStartupMode));
  manager.GetEquipments(list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(manager.GetSerialportManager()->CheckingCount(), 1u);
  ASSERT_TRUE(settled(manager));
  ASSERT_EQ(listener.added.size(), 2u);
  manager.GetEquipments(list);
  EXPECT_EQ(list, std::vector<Equipment*>{listener.added[1]});
  manager.Release();
}

TEST(EquipmentsManager, SerialPortsWithoutFamilyBitsRejectEveryDevice) {
  auto hub = simulate(deviceOptions(suitsim::DeviceKind::Drivara));
  auto legacy = simulate(deviceOptions(suitsim::DeviceKind::Legacy));
  PortList ports{portOf(*hub), portOf(*legacy)};
  EquipmentsManager manager([&] { return ports; });
  manager.GetSerialportManager()->SetProbeBounds(kAnswerWaitedFor);
  Listener listener;
  manager.SetEquipmentsDelegate(&listener);
  ASSERT_TRUE(manager.Initialize(0x02));
  EXPECT_EQ(manager.GetSerialportManager()->FamilyMask(), 0u);
  std::vector<Equipment*> list;
  manager.GetEquipments(list);
  EXPECT_EQ(manager.GetSerialportManager()->CheckingCount(), 2u);
  ASSERT_TRUE(settled(manager));
  EXPECT_TRUE(listener.added.empty());
  manager.GetEquipments(list);
  EXPECT_TRUE(list.empty());
  ASSERT_TRUE(settled(manager));
  manager.Release();
}

// Address statuses as the network side reports them.
class AddressLog : public EquipmentsManager::IDelegate {
 public:
  void OnNetAddressEvent(int code) override { events.push_back(code); }
  std::vector<int> events;
};

TEST(EquipmentsManager, TheNetworkSideStartsBesideTheSerialSideAndSaysWhenNoAddressIsThere) {
  // No local address at all: the network side runs without a socket.
  NetAddress::SetLocalAddressProvider([] { return std::vector<std::string>(); });
  EquipmentsManager manager([] { return PortList(); });
  ASSERT_TRUE(manager.Initialize(0x0A));
  ASSERT_NE(manager.GetSerialportManager(), nullptr);
  AddressLog addresses;
  manager.SetDelegate(&addresses);
  ASSERT_TRUE(equipmenttest::waitFor([&] { return !addresses.events.empty(); }));
  EXPECT_EQ(addresses.events, std::vector<int>{3});
  std::vector<Equipment*> list{nullptr};
  manager.GetEquipments(list);
  EXPECT_TRUE(list.empty());
  manager.Release();
  NetAddress::SetLocalAddressProvider({});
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

  // 127.0.0.1 is never this computer's address to the hubs: the first local one replaces it.
  NetAddress::SetLocalAddressProvider([] { return std::vector<std::string>{"10.1.2.3"}; });
  EXPECT_EQ(manager.SetNetAddress(NetAddress("127.0.0.1", 9000)), 1);
  EXPECT_EQ(manager.GetNetAddress().GetAddress(), "10.1.2.3");
  EXPECT_EQ(manager.GetNetAddress().GetPort(), 9000);
  EXPECT_EQ(manager.SetNetAddress(NetAddress("10.1.2.3", 9000)), 0);
  NetAddress::SetLocalAddressProvider({});
}

TEST(EquipmentsManager, APortNamedInTheSettingsBeforeTheStartIsFoundByTheFirstListing) {
  ScopedSettings settings;
  auto hub = simulate(deviceOptions(suitsim::DeviceKind::Drivara));
  settings.NamePorts({hub->path()});
  EquipmentsManager manager(tlcore::comm::internal::ListExtraPorts);
  manager.GetSerialportManager()->SetProbeBounds(kAnswerWaitedFor);
  Listener listener;
  manager.SetEquipmentsDelegate(&listener);
  ASSERT_TRUE(manager.Initialize(EquipmentsManager::kStartupMode));
  std::vector<Equipment*> list;
  manager.GetEquipments(list);
  ASSERT_TRUE(settled(manager));
  ASSERT_EQ(listener.added.size(), 1u);
  EXPECT_EQ(listener.added[0]->GetPortName(), hub->path());
  manager.Release();
}

}  // namespace

namespace {

// Pushes every string of frames into the library for avatar 0, as the device bridge does, and
// keeps the first library error. Called on the equipment's I/O thread.
class LibraryFeed : public Equipment::IAsyncDelegate {
 public:
  void OnFrame(const std::uint8_t* data, int length) override {
    CkPushDataForAvatar(0, data, length);
    int none = 0;
    firstError.compare_exchange_strong(none, CkGetLastErrorCode());
    strings.fetch_add(1);
  }
  std::atomic<int> strings{0};
  std::atomic<int> firstError{0};
};

// On the pushing thread, with the library's frame lock held.
void countSolvedFrame(void* solved, int /*avatar*/, const void* /*header*/, const float* data) {
  if (data != nullptr) static_cast<std::atomic<int>*>(solved)->fetch_add(1);
}

// The road a user takes: a hub's port named in the settings after the start, the watcher sees
// it, the probe finds a Drivara hub, the equipment connects, and every string it streams goes
// into the library without an error.
TEST(EquipmentsManagerEndToEnd, AHubNamedAfterTheStartStreamsIntoTheLibrary) {
  ScopedSettings settings;
  CkLibInit();
  ASSERT_EQ(CkCreateAvatar(), 0);
  std::vector<int> ids;
  for (const suitsim::SensorBinding& b : devicetest::ShortRecording()->sensors) {
    ASSERT_EQ(CkBindSensor(0, static_cast<unsigned>(b.bone), b.sensorId), 1);
    ids.push_back(b.sensorId);
  }
  std::sort(ids.begin(), ids.end());
  ASSERT_EQ(ids.size(), 17u);
  EXPECT_EQ(ids.front(), 1);
  EXPECT_EQ(ids.back(), 17);
  std::atomic<int> solved{0};
  CkRegisterBvhDataBoardcastHandle(&solved, countSolvedFrame);
  CkEnableBvhDataBoardcast(1);

  EquipmentsManager manager(tlcore::comm::internal::ListExtraPorts);
  manager.GetSerialportManager()->SetProbeBounds(kAnswerWaitedFor);
  Listener listener;
  manager.SetEquipmentsDelegate(&listener);
  ASSERT_TRUE(manager.Initialize(EquipmentsManager::kStartupMode));

  auto hub = simulate(deviceOptions(suitsim::DeviceKind::Drivara));
  settings.NamePorts({hub->path()});
  manager.GetSerialportManager()->Notification()->Poll();
  EXPECT_EQ(manager.GetSerialportManager()->CheckingCount(), 1u);
  ASSERT_TRUE(settled(manager));
  ASSERT_EQ(listener.added.size(), 1u);
  Equipment* equipment = listener.added[0];
  EXPECT_EQ(equipment->GetPortName(), hub->path());

  // Nothing returns between attaching the feed and ending the I/O thread: the feed must outlive
  // every call the thread makes into it.
  LibraryFeed feed;
  equipmenttest::ResultLog log;
  equipment->SetDelegate(&log);
  equipment->SetAsyncDelegate(&feed);
  auto* helper = static_cast<tlcore::comm::DrivaraHelper*>(equipment->GetHelper());
  const bool connected = helper->LtsConnect() && log.WaitFor(1);
  const bool streamed =
      connected &&
      QTest::qWaitFor([&] { return feed.strings.load() >= 60 && solved.load() > 0; }, 60000);
  equipment->SetAsyncDelegate(nullptr);
  manager.Release();  // the I/O thread has ended: the library is ours alone again
  const int error = feed.firstError.load();
  CkRegisterBvhDataBoardcastHandle(nullptr, nullptr);
  CkLibRelease();

  ASSERT_TRUE(connected);
  EXPECT_EQ(log.Find(1)->result, 0u);
  EXPECT_TRUE(streamed) << feed.strings.load() << " strings, " << solved.load() << " solved";
  EXPECT_EQ(error, 0);
}

}  // namespace
