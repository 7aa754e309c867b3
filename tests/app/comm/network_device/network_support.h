// Hubs over UDP on loopback. The PC side binds 127.0.0.2 and the simulated hubs 127.0.0.3 and up,
// all on one port that is free when the test picks it; this computer's address list is
// 127.0.0.2 alone, and the stop at the end goes to the first hub's address, never to the
// broadcast address.
#pragma once

#include <QHostAddress>
#include <QUdpSocket>
#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "equipment_support.h"
#include "host_link.h"
#include "suitsim/device/device.h"
#include "tlcore/comm/equipment/tamber_helper.h"
#include "tlcore/comm/manager/equipments_manager.h"
#include "tlcore/comm/network/udp_dispatcher.h"

namespace networktest {

using equipmenttest::Bytes;
using tlcore::comm::Equipment;
using tlcore::comm::EquipmentsManager;
using tlcore::comm::TamberHelper;
using tlcore::comm::internal::UdpDispatcher;

constexpr const char* kPc = "127.0.0.2";
constexpr const char* kHub = "127.0.0.3";

// A port that neither the PC's nor the first hub's address uses now.
inline quint16 freePort() {
  for (;;) {
    QUdpSocket pc, hub;
    if (!pc.bind(QHostAddress(kPc), 0)) continue;
    if (hub.bind(QHostAddress(kHub), pc.localPort())) return pc.localPort();
  }
}

// This computer's addresses are 127.0.0.2 alone while it lives.
struct LoopbackAddresses {
  LoopbackAddresses() {
    NetAddress::SetLocalAddressProvider([] { return std::vector<std::string>{kPc}; });
  }
  ~LoopbackAddresses() { NetAddress::SetLocalAddressProvider({}); }
};

using devicetest::tamberHub;

// A simulated Tamber hub at `address` and `port` that streams to the PC's address.
inline std::unique_ptr<suitsim::Device> hubOverUdp(const suitsim::DeviceOptions& options,
                                                   quint16 port, bool split = false,
                                                   const std::string& address = kHub) {
  suitsim::DatagramLink link;
  link.hubAddress = address;
  link.hostAddress = kPc;
  link.port = port;
  link.hubId = options.serial;
  link.splitAnnouncement = split;
  return std::make_unique<suitsim::Device>(options, devicetest::ShortRecording(),
                                           suitsim::openDatagram(link));
}

// How many frames the hub took for `name`.
inline std::size_t countCommands(const suitsim::Device& hub, const std::string& name) {
  std::size_t n = 0;
  for (const suitsim::HostCommand& c : hub.status().commands) n += c.name == name;
  return n;
}

// The manager's two listeners in one: arrivals, losses and address statuses.
class ManagerLog : public EquipmentsManager::IEquipmentsDelegate,
                   public EquipmentsManager::IDelegate {
 public:
  void OnNewEquipment(Equipment* equipment) override { added.push_back(equipment); }
  void OnEquipmentLost(Equipment* equipment) override { lost.push_back(equipment); }
  void OnNetAddressEvent(int code) override { events.push_back(code); }
  Equipment* find(const NetAddress& hub) const {
    for (Equipment* e : added)
      if (e->GetNetAddress() == hub) return e;
    return nullptr;
  }
  std::vector<Equipment*> added;
  std::vector<Equipment*> lost;
  std::vector<int> events;
};

// Milliseconds that stand still until the test moves them: the dispatcher's hubs fall silent or
// late only when it says so.
struct ManualClock {
  std::atomic<std::int64_t> ms{0};
  tlcore::comm::internal::MillisecondClock Clock() {
    return [this] { return ms.load(); };
  }
};

// What the dispatcher's thread decided of the datagrams it examined as maybe a hub's.
struct IntakeLog {
  std::atomic<int> examined{0};
  std::atomic<int> newHubs{0};
};

// A manager over no serial ports, with the network side on loopback.
struct NetworkManager {
  explicit NetworkManager(
      quint16 port, std::uint32_t mode = EquipmentsManager::kNetwork,
      tlcore::comm::internal::PortLister lister = [] { return tlcore::comm::internal::PortList(); },
      tlcore::comm::internal::MillisecondClock clock = {})
      : manager(std::move(lister)), port(port) {
    UdpDispatcher* dispatcher = manager.GetUdpDispatcher();
    dispatcher->SetClock(std::move(clock));
    dispatcher->SetStopBroadcastTarget(QHostAddress(kHub));
    dispatcher->SetHelperSetup(
        [](tlcore::comm::internal::TamberHelperImpl& helper) { helper.SetPause([](int) {}); });
    dispatcher->SetIntakeWatch([this](bool newHub) {
      if (newHub) ++intake.newHubs;
      ++intake.examined;
    });
    status = manager.SetNetAddress(NetAddress(kPc, port));
    started = manager.Initialize(mode);
    manager.SetEquipmentsDelegate(&log);
    manager.SetDelegate(&log);
  }
  // The test's listeners may go first: every equipment forgets them before it ends. Equipments
  // reported lost are gone already.
  ~NetworkManager() {
    for (Equipment* e : log.added) {
      if (std::find(log.lost.begin(), log.lost.end(), e) != log.lost.end()) continue;
      e->SetAsyncDelegate(nullptr);
      e->SetDelegate(nullptr);
    }
    manager.Release();
  }
  // Once the socket is bound.
  bool waitForBind() {
    return equipmenttest::waitFor([&] { return !log.events.empty(); }) && log.events[0] == 0;
  }
  bool waitForHub(const NetAddress& hub) {
    return equipmenttest::waitFor([&] { return log.find(hub) != nullptr; });
  }

  LoopbackAddresses addresses;
  EquipmentsManager manager;
  quint16 port;
  ManagerLog log;
  IntakeLog intake;
  int status = -1;
  bool started = false;
};

}  // namespace networktest
