// Simulated devices on pseudo-terminals under an equipments manager of the test's own (it probes
// only the ports the test lists), the solver layer's holder following it, and what the devices
// received. The manager goes before the devices, the holder before the manager.
#pragma once

#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "discovery_support.h"
#include "tlcore/comm/manager/equipments_manager.h"
#include "tlcore/solver/equipments_manager_ext.h"

namespace toolstest {

// A Kinode Pro hub of 17 sensors on radio channel 2401 (channel byte 1), looping its clip.
inline suitsim::DeviceOptions kinodeProHub() {
  suitsim::DeviceOptions options = discoverytest::deviceOptions(suitsim::DeviceKind::Drivara);
  options.channel = 1;
  return options;
}

class DeviceRig {
 public:
  explicit DeviceRig(std::vector<suitsim::DeviceOptions> devices,
                     std::uint32_t mode = tlcore::comm::EquipmentsManager::kStartupMode) {
    for (const suitsim::DeviceOptions& options : devices) {
      simulated.push_back(discoverytest::simulate(options));
      ports.push_back(discoverytest::portOf(*simulated.back()));
    }
    manager = std::make_unique<tlcore::comm::EquipmentsManager>([this] { return ports; });
    holder.Initialize(manager.get());
    started = manager->Initialize(mode);
  }
  ~DeviceRig() {
    holder.Release();
    if (manager) manager->Release();
    manager.reset();
  }

  // Lists the equipments until `count` are there (the probes run meanwhile), then makes the
  // solver layer's view of each, as the application has by the time a tool runs.
  bool WaitForEquipments(std::size_t count) {
    const bool found = QTest::qWaitFor(
        [&] {
          std::vector<tlcore::comm::Equipment*> listed;
          manager->GetEquipments(listed);
          return listed.size() >= count && manager->GetSerialportManager()->CheckingCount() == 0;
        },
        60000);
    QVector<tlcore::EquipmentExt*> extensions;
    holder.GetEquipments(extensions);
    return found;
  }

  // Unplugs device i: its port closes and leaves the list, and the manager notices at once.
  void Unplug(std::size_t i) {
    simulated[i].reset();
    ports.erase(ports.begin() + static_cast<long>(i));
    manager->GetSerialportManager()->Notification()->Poll();
  }

  // The names of the commands device i received since command `from`, of those in `wanted`.
  std::vector<std::string> Received(std::size_t i, const std::vector<std::string>& wanted,
                                    std::size_t from = 0) const {
    std::vector<std::string> names;
    const std::vector<suitsim::HostCommand> commands = simulated[i]->status().commands;
    for (std::size_t k = from; k < commands.size(); ++k) {
      if (std::find(wanted.begin(), wanted.end(), commands[k].name) != wanted.end())
        names.push_back(commands[k].name);
    }
    return names;
  }
  std::size_t CommandCount(std::size_t i) const { return simulated[i]->status().commands.size(); }

  std::vector<std::unique_ptr<suitsim::Device>> simulated;
  tlcore::comm::internal::PortList ports;
  std::unique_ptr<tlcore::comm::EquipmentsManager> manager;
  tlcore::EquipmentsManagerExt holder;
  bool started = false;
};

}  // namespace toolstest
