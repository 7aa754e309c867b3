/*
 * Runs the blocking probe on the pool thread and emits its result once, null when no family was
 * accepted.
 */
#include "equipment_test_task.h"

#include "tlcore/comm/discovery/serialport_manager.h"

namespace tlcore {
namespace comm {
namespace internal {

void EquipmentTestTask::run() {
  const std::string name = port_.systemLocation.toStdString();
  emit sigDeviceHasBeenChecked(ProbeSerialPort(name, familyMask_, bounds_).release(), port_);
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
