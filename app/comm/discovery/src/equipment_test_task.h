// One probe of one port on a thread of the process-wide pool, which deletes the task after it
// ran. Its result is queued to whoever connected to the signal before the task was started;
// ownership of the EquipmentInfo passes to that receiver.
#pragma once

#include <QObject>
#include <QRunnable>
#include <cstdint>

#include "tlcore/comm/discovery/family_probe.h"
#include "tlcore/comm/serial/serial_port_description.h"

namespace tlcore {
namespace comm {
namespace internal {

class EquipmentTestTask : public QObject, public QRunnable {
  Q_OBJECT

 public:
  EquipmentTestTask(const SerialPortDescription& port, std::uint32_t familyMask,
                    const ProbeBounds& bounds = {})
      : port_(port), familyMask_(familyMask), bounds_(bounds) {}
  void run() override;

 signals:
  void sigDeviceHasBeenChecked(tlcore::comm::EquipmentInfo* pDeviceInfo,
                               const tlcore::comm::internal::SerialPortDescription& serialPortInfo);

 private:
  SerialPortDescription port_;
  std::uint32_t familyMask_;
  ProbeBounds bounds_;
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
