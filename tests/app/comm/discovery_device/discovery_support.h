// Simulated devices on pseudo-terminals and a port list the test controls.
#pragma once

#include <QCoreApplication>
#include <QThread>
#include <memory>
#include <string>
#include <vector>

#include "equipment_support.h"
#include "host_link.h"
#include "suitsim/device/device.h"
#include "tlcore/comm/discovery/serialport_manager.h"

namespace discoverytest {

using tlcore::comm::Equipment;
using tlcore::comm::internal::PortList;
using tlcore::comm::internal::PortWatcher;
using tlcore::comm::internal::ProbeBounds;
using tlcore::comm::internal::SerialPortDescription;

// Probe bounds for devices that answer: the simulator's answer may come late on a busy machine,
// and a probe must neither give up on it nor ask again before it came.
constexpr ProbeBounds kAnswerWaitedFor{30000, 3, 90000};

inline suitsim::DeviceOptions deviceOptions(suitsim::DeviceKind kind,
                                            const std::string& identity = "KCH01") {
  suitsim::DeviceOptions options;
  options.kind = kind;
  options.identity = identity;
  options.loop = true;
  return options;
}

inline std::unique_ptr<suitsim::Device> simulate(const suitsim::DeviceOptions& options) {
  return std::make_unique<suitsim::Device>(options, devicetest::ShortRecording(),
                                           suitsim::openPseudoTerminal());
}

inline SerialPortDescription portOf(const suitsim::Device& device) {
  return SerialPortDescription::FromName(QString::fromStdString(device.path()));
}

// Records the manager's announcements, and on which thread they came.
class Announcements : public tlcore::comm::internal::SerialportManager::IDelegate {
 public:
  void OnNewEquipment(Equipment* equipment) override {
    added.push_back(equipment);
    onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
  }
  void OnEquipmentLost(Equipment* equipment) override {
    lost.push_back(equipment);
    lostPort = equipment->GetPortName();
    onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
  }
  std::vector<Equipment*> added;
  std::vector<Equipment*> lost;
  std::string lostPort;
  bool onMainThread = true;
};

}  // namespace discoverytest
