// A simulated Tamber hub on a pseudo-terminal with the equipment on its port, and a listener
// that keeps what the Tamber reports carry.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "equipment_support.h"
#include "host_link.h"
#include "packet_encoder/link_frames.h"
#include "suitsim/device/device.h"
#include "tlcore/comm/equipment/serialport_helpers.h"
#include "tlcore/comm/equipment/tamber_helper.h"
#include "tlcore/comm/serial/serial_port_device.h"

namespace tambertest {

using equipmenttest::Bytes;
using equipmenttest::ResultLog;
using equipmenttest::TestEquipment;
using tlcore::comm::TamberHelper;
using tlcore::comm::internal::EquipmentImpl;
using tlcore::comm::internal::SerialPortDescription;
using tlcore::comm::internal::SerialportTamberHelperImpl;

using devicetest::tamberHub;

// What a restarting hub sends: a production message marked '1', under a sequence number no
// command of the tests uses.
inline std::vector<std::uint8_t> restartMessage() {
  return tk::encodeLinkFrame(6, 0x77, 0xC0, 0xA0, {0x01, 0x00, 0x00, 0x31, 0x00, 0x01});
}

// Keeps the payload of every Tamber report besides the log.
class TamberLog : public ResultLog {
 public:
  void OnRequireResult(const tlcore::comm::RequireResult* r,
                       tlcore::comm::Equipment* equipment) override {
    ResultLog::OnRequireResult(r, equipment);
    using namespace tlcore::comm;
    if (auto* p = dynamic_cast<const HubPidResult*>(r)) pid = p->GetPid();
    if (auto* w = dynamic_cast<const WifiRouterInfoResult*>(r))
      ssid = w->ssid, password = w->password;
    if (auto* h = dynamic_cast<const HostAddressResult*>(r)) host = h->netAddress;
    if (auto* n = dynamic_cast<const NearbyWifiRoutersResult*>(r)) routers = n->wifiInfos;
    if (auto* c = dynamic_cast<const SensorsAllCorrectResult*>(r)) corrections = c->mUnpassSensors;
    if (auto* s = dynamic_cast<const SensorsInfoResult*>(r)) sensors = s->t_list;
    if (auto* u = dynamic_cast<const SensorsCorrectResult*>(r)) uncorrected = u->vUnpassSensors;
  }
  std::string pid, ssid, password = "unset";
  NetAddress host;
  std::list<WifiInfo> routers;
  std::map<KMCP_SENSORID, KDWORD> corrections;
  std::list<SensorInfo> sensors;
  std::list<KMCP_SENSORID> uncorrected;
};

// The hub's pauses pass at once, so an update's read-back waits for nothing but the hub.
inline void noPause(int) {}

inline std::unique_ptr<TestEquipment> tamberOn(const SerialPortDescription& port) {
  auto equipment = std::make_unique<TestEquipment>(
      tlcore::comm::kTamberFamily, [port](EquipmentImpl* impl) -> tlcore::comm::BaseHelper* {
        auto* helper = new SerialportTamberHelperImpl(port);
        helper->SetPause(noPause);
        helper->Initialize(impl);
        return helper;
      });
  return equipment->Initialize() ? std::move(equipment) : nullptr;
}

struct Session {
  explicit Session(const suitsim::DeviceOptions& options)
      : hub(options, devicetest::ShortRecording(), suitsim::openPseudoTerminal()),
        equipment(tamberOn(SerialPortDescription::FromName(QString::fromStdString(hub.path())))) {
    if (equipment) equipment->SetDelegate(&log);
  }
  TamberHelper* helper() const { return static_cast<TamberHelper*>(equipment->GetHelper()); }

  suitsim::Device hub;
  TamberLog log;
  std::unique_ptr<TestEquipment> equipment;
};

}  // namespace tambertest
