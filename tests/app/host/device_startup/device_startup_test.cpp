// The program's start of the device layer over a simulated Drivara hub on a pseudo-terminal: the
// manager starts in the start-up mode, the bridge attaches first, and with the development switch
// the first hub that appears is prepared, connected and streams, its announcements still reaching
// the bridge.
#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "discovery_support.h"
#include "host/device_startup.h"
#include "tlcore/comm/manager/equipments_manager.h"
#include "tlcore/comm/network/udp_dispatcher.h"

namespace {

using namespace discoverytest;
using tlcore::comm::EquipmentsManager;

// Stands in for the device bridge: notes the equipments and counts the frames of each.
class BridgeStandIn : public EquipmentsManager::IEquipmentsDelegate,
                      public Equipment::IAsyncDelegate {
 public:
  void OnNewEquipment(Equipment* equipment) override {
    added.push_back(equipment);
    equipment->SetAsyncDelegate(this);
  }
  void OnEquipmentLost(Equipment* equipment) override { lost.push_back(equipment); }
  void OnFrame(const std::uint8_t*, int) override { frames.fetch_add(1); }

  std::vector<Equipment*> added;
  std::vector<Equipment*> lost;
  std::atomic<int> frames{0};
};

bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 30000); }

class DeviceStart : public ::testing::Test {
 protected:
  std::unique_ptr<suitsim::Device> hub = simulate(deviceOptions(suitsim::DeviceKind::Drivara));
  PortList ports{portOf(*hub)};
  EquipmentsManager manager{[this] { return ports; }};
  BridgeStandIn bridge;
  // Attaches the stand-in as the bridge does.
  std::function<bool(EquipmentsManager*)> attach = [this](EquipmentsManager* started) {
    started->SetEquipmentsDelegate(&bridge);
    return true;
  };
};

TEST_F(DeviceStart, TheFirstHubIsConnectedOnRequestAndStreams) {
  DeviceStartup startup(&manager, true);
  startup.setAttachBridge(attach);
  ASSERT_TRUE(startup.Start(NetAddress("", 7009)));
  EXPECT_EQ(manager.GetSerialportManager()->FamilyMask(), 0x10u) << "Drivara hubs only";
  EXPECT_EQ(manager.GetEquipmentsDelegate(), &startup) << "in front of the bridge";

  // The port present at the start is probed without anyone listing the equipments again.
  ASSERT_TRUE(waitFor([&] { return !bridge.added.empty(); }));
  EXPECT_EQ(startup.connected(), bridge.added.front());
  ASSERT_TRUE(waitFor([&] { return bridge.frames.load() > 0; }))
      << "the hub streams once connected";

  startup.Stop();
  EXPECT_EQ(manager.GetEquipmentsDelegate(), &bridge) << "the bridge listens alone again";
  EXPECT_EQ(startup.connected(), nullptr);
}

// The bridge makes an equipment's extension only on demand: the hook must run for the equipment
// it is about to connect, before anything is sent to the hub, and for no other.
TEST_F(DeviceStart, TheEquipmentIsPreparedOnceBeforeItsConnectIsSent) {
  struct Preparation {
    Equipment* equipment;
    bool hubHeardTheConnect;
  };
  std::vector<Preparation> prepared;
  DeviceStartup startup(&manager, true);
  startup.setAttachBridge(attach);
  startup.setPrepareEquipment([&](Equipment* equipment) {
    bool connect = false;
    for (const suitsim::HostCommand& c : hub->status().commands) connect |= c.name == "lts-connect";
    prepared.push_back({equipment, connect});
  });
  ASSERT_TRUE(startup.Start(NetAddress("", 7009)));
  ASSERT_TRUE(waitFor([&] { return bridge.frames.load() > 0; }));
  ASSERT_EQ(prepared.size(), 1u);
  EXPECT_EQ(prepared[0].equipment, startup.connected());
  EXPECT_FALSE(prepared[0].hubHeardTheConnect);
  startup.Stop();
}

TEST_F(DeviceStart, WithoutTheSwitchNothingIsPrepared) {
  int prepared = 0;
  DeviceStartup startup(&manager, false);
  startup.setAttachBridge(attach);
  startup.setPrepareEquipment([&](Equipment*) { ++prepared; });
  ASSERT_TRUE(startup.Start(NetAddress("", 7009)));
  ASSERT_TRUE(waitFor([&] { return !bridge.added.empty(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(prepared, 0);
}

TEST_F(DeviceStart, WithoutTheSwitchTheBridgeListensAloneAndNothingConnects) {
  DeviceStartup startup(&manager, false);
  startup.setAttachBridge(attach);
  ASSERT_TRUE(startup.Start(NetAddress("", 7009)));
  EXPECT_EQ(manager.GetEquipmentsDelegate(), &bridge);
  ASSERT_TRUE(waitFor([&] { return !bridge.added.empty(); }));
  EXPECT_EQ(startup.connected(), nullptr);
}

TEST_F(DeviceStart, ABridgeThatCannotAttachFailsTheStartAndStopsTheManager) {
  DeviceStartup startup(&manager, true);
  startup.setAttachBridge([](EquipmentsManager*) { return false; });
  EXPECT_FALSE(startup.Start(NetAddress("", 7009)));
  EXPECT_EQ(manager.GetEquipmentsDelegate(), nullptr);
  EXPECT_EQ(startup.connected(), nullptr);
}

// The start-up mode runs only the local-address rules: the host address of the settings gets its
// status, and no network socket is made. This computer's addresses come from the test.
TEST_F(DeviceStart, TheHostAddressGetsItsStatusAndNothingIsBound) {
  struct Case {
    const char* what;
    std::vector<std::string> local;
    NetAddress host;
    int status;
    NetAddress kept;
  } const cases[] = {
      {"empty, nothing local", {}, {"", 7009}, 3, {"", 7009}},
      {"empty, one local", {"10.1.2.3"}, {"", 7009}, 2, {"10.1.2.3", 7009}},
      {"an address of this computer", {"10.1.2.3"}, {"10.1.2.3", 7010}, 1, {"10.1.2.3", 7010}},
      {"another computer's", {"10.1.2.3"}, {"10.9.9.9", 7009}, 1, {"10.1.2.3", 7009}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NetAddress::SetLocalAddressProvider([c] { return c.local; });
    // No ports: a probe must not outlive the manager it reports to.
    EquipmentsManager fresh{[] { return PortList(); }};
    DeviceStartup startup(&fresh, false);
    std::vector<std::pair<int, bool>> heard;
    startup.setNetAddressListener(
        [&heard](int status, bool atStart) { heard.emplace_back(status, atStart); });
    EXPECT_EQ(startup.netAddressStatus(), -1);
    ASSERT_TRUE(startup.Start(c.host));
    EXPECT_EQ(startup.netAddressStatus(), c.status);
    EXPECT_EQ(fresh.GetNetAddress(), c.kept);
    EXPECT_FALSE(fresh.GetUdpDispatcher()->IsRunning());
    EXPECT_EQ(heard, (std::vector<std::pair<int, bool>>{{c.status, true}}));
    startup.Stop();
  }
  NetAddress::SetLocalAddressProvider({});
}

// The manager's later statuses reach the listener while the devices run; the delegate that was
// there before comes back with the stop.
TEST_F(DeviceStart, TheManagersNetAddressStatusesReachTheListenerWhileItRuns) {
  EquipmentsManager::IDelegate before;
  manager.SetDelegate(&before);
  DeviceStartup startup(&manager, false);
  std::vector<std::pair<int, bool>> heard;
  startup.setNetAddressListener(
      [&heard](int status, bool atStart) { heard.emplace_back(status, atStart); });
  startup.setAttachBridge(attach);
  ASSERT_TRUE(startup.Start(NetAddress("", 7009)));
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_TRUE(heard[0].second) << "the status of the host address comes first";
  // The manager reports through its delegate, which is now the start-up object.
  EquipmentsManager::IDelegate* reporting = manager.SetDelegate(nullptr);
  EXPECT_EQ(reporting, static_cast<EquipmentsManager::IDelegate*>(&startup));
  manager.SetDelegate(reporting);
  reporting->OnNetAddressEvent(4);
  EXPECT_EQ(heard.back(), std::make_pair(4, false));
  startup.Stop();
  EXPECT_EQ(manager.SetDelegate(nullptr), &before);
}

TEST(DeviceStartSwitch, OnlyOneTurnsItOn) {
  const struct {
    const char* value;  // null: unset
    bool on;
  } cases[] = {{nullptr, false}, {"1", true}, {"0", false}, {"", false}, {"yes", false}};
  for (const auto& c : cases) {
    if (c.value == nullptr) {
      qunsetenv("TELLUR_KINODE_CONNECT_FIRST");
    } else {
      qputenv("TELLUR_KINODE_CONNECT_FIRST", c.value);
    }
    EXPECT_EQ(DeviceStartup::ConnectFirstRequested(), c.on) << (c.value ? c.value : "unset");
  }
  qunsetenv("TELLUR_KINODE_CONNECT_FIRST");
}

}  // namespace
