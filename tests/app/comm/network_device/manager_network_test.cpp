// The equipments manager's network half: the address status of its start reaches the address
// listener, network equipments are listed after the serial ones, and a hub's firmware update
// runs over the local socket until the hub restarts out of reach.
#include <gtest/gtest.h>

#include <QtGlobal>
#include <mutex>

#include "discovery_support.h"
#include "network_support.h"
#include "tlcore/comm/discovery/serialport_manager.h"
#include "tlcore/comm/equipment/firmware_bundle.h"

namespace {

using namespace networktest;

// Each case sets the computer's address list and the port's state, then expects exactly one event.
// With kPc listed and the port free it is 0, with an empty list 3, and with the port held by
// another socket 4.
TEST(NetworkManagerStart, ReportsTheStatusOfItsAddressToTheAddressListener) {
  struct Case {
    const char* what;
    std::vector<std::string> local;
    bool occupy;  // another socket holds the port
    int expected;
  } const cases[] = {
      {"the address in use", {kPc}, false, 0},
      {"no local address at all", {}, false, 3},
      {"the port is taken", {kPc}, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const quint16 port = freePort();
    QUdpSocket occupant;
    if (c.occupy) {
      // DontShareAddress keeps the port exclusive, so the dispatcher's bind to the same address
      // and port has to fail.
      ASSERT_TRUE(occupant.bind(QHostAddress(kPc), port, QAbstractSocket::DontShareAddress));
    }
    EquipmentsManager manager([] { return tlcore::comm::internal::PortList(); });
    // Must be in place before SetNetAddress() and Initialize(), so that the case's list is used
    // and not the machine's real interfaces.
    NetAddress::SetLocalAddressProvider([c] { return c.local; });
    manager.GetUdpDispatcher()->SetStopBroadcastTarget(QHostAddress(kHub));
    manager.SetNetAddress(NetAddress(kPc, port));
    ASSERT_TRUE(manager.Initialize(EquipmentsManager::kNetwork));
    ManagerLog log;
    // The listener is set after the start, and the status must reach it all the same.
    manager.SetDelegate(&log);
    ASSERT_TRUE(equipmenttest::waitFor([&] { return !log.events.empty(); }));
    EXPECT_EQ(log.events, std::vector<int>{c.expected});
    // Ends the manager while `log` still exists: `log` was declared later and would otherwise be
    // destroyed first.
    manager.Release();
    NetAddress::SetLocalAddressProvider({});
  }
}

TEST(NetworkManagerStart, ListsNetworkEquipmentAfterSerialEquipment) {
  const quint16 port = freePort();
  auto serialHub =
      discoverytest::simulate(discoverytest::deviceOptions(suitsim::DeviceKind::Drivara));
  const tlcore::comm::internal::PortList ports{discoverytest::portOf(*serialHub)};
  NetworkManager net(port, EquipmentsManager::kNetwork | EquipmentsManager::kSerialPorts | 0x10,
                     [ports] { return ports; });
  ASSERT_TRUE(net.started);
  ASSERT_TRUE(net.waitForBind());
  auto hub = hubOverUdp(tamberHub({1}), port);
  std::vector<Equipment*> listed;
  // The two equipments turn up in their own time, so the list is polled until it holds both. The
  // order checked below must hold whichever was found first.
  ASSERT_TRUE(equipmenttest::waitFor([&] {
    net.manager.GetEquipments(listed);
    return listed.size() == 2;
  }));
  EXPECT_EQ(listed[0]->GetConnectionType(), 2);
  EXPECT_EQ(listed[0]->GetPortName(), serialHub->path());
  EXPECT_EQ(listed[1]->GetConnectionType(), 1);
  EXPECT_EQ(listed[1]->GetNetAddress(), NetAddress(kHub, port));
  ASSERT_TRUE(equipmenttest::waitFor([&] { return net.log.added.size() == 2; }));
}

// A firmware update's progress and failures, from the I/O thread.
class Progress : public TamberHelper::IAsyncUpdateFirmwareProgress {
 public:
  // Repeated reports of one stage collapse into one entry: 4, 4, 18 is kept as 4, 18. A stage that
  // came back after another would be recorded again.
  void OnUpdateProgress(const tlcore::comm::FirmwareUpdateProgress* p, std::uint64_t,
                        std::uint64_t) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stages_.empty() || stages_.back() != p->stage) stages_.push_back(p->stage);
  }
  void OnUpdateFailed(std::uint32_t stage) override {
    std::lock_guard<std::mutex> lock(mutex_);
    failures_.push_back(stage);
  }
  // Returns a copy made under the lock, so the test can compare it while the I/O thread may still
  // be reporting.
  std::vector<std::uint32_t> Stages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stages_;
  }
  std::vector<std::uint32_t> Failures() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failures_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::uint32_t> stages_, failures_;
};

TEST(NetworkManagerStart, AHubFirmwareUpdateRunsOverTheLocalSocket) {
  const quint16 port = freePort();
  NetworkManager net(port);
  ASSERT_TRUE(net.waitForBind());
  auto hub = hubOverUdp(tamberHub({1, 2}), port);
  ASSERT_TRUE(net.waitForHub(NetAddress(kHub, port)));
  auto* helper = static_cast<TamberHelper*>(net.log.added.front()->GetHelper());

  Bytes image(1500);
  // The bytes run 5, 18, 31 and so on, wrapping at 256: index 20 gives 265, stored as 9. As 13 is
  // odd, the pattern repeats only after 256 bytes, so a lost or swapped piece shows in the
  // comparison at the end.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 13 + 5);
  // The image, version and bundle are passed on by pointer, so they and `progress` must stay alive
  // until the update has ended.
  tamber::KMCP_FirmwareImage hubApp{image.data(), image.size()};
  tamber::FirmwareVersionParts version{{1, 0, 1, 31}};
  tamber::KMCP_FirmwareBundle bundle;
  bundle.hubApplication = &hubApp;
  bundle.hubApplicationVersion = &version;
  Progress progress;
  equipmenttest::ResultLog results;
  net.log.added.front()->SetDelegate(&results);
  ASSERT_TRUE(helper->UpdateHubFirmware(2, &bundle, &progress));
  // Posted behind the update, so waiting for result 54 also waits for the update, and the progress
  // and the hub's status are read only afterwards.
  ASSERT_TRUE(helper->PostCompletionMarker(0));
  ASSERT_TRUE(results.WaitFor(54)) << "the update's task is over";
  // Over the local socket the restarting hub is out of reach: the update ends at verification.
  EXPECT_TRUE(progress.Failures().empty());
  EXPECT_EQ(progress.Stages(), (std::vector<std::uint32_t>{0, 1, 4, 18, 6}));
  const suitsim::DeviceStatus status = hub->status();
  // Asserted rather than expected, because the next line indexes the first image.
  ASSERT_EQ(status.firmwareImages.size(), 1u);
  EXPECT_EQ(status.firmwareImages[0], image);
}

}  // namespace
