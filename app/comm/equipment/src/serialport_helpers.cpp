/*
 * Opens a serial port as a heap device that the caller owns, and closes and frees it again.
 */
#include "tlcore/comm/equipment/serialport_helpers.h"

#include <new>

#include "tlcore/comm/serial/serial_port_device.h"

namespace tlcore {
namespace comm {
namespace internal {

IODevice* OpenSerialPortDevice(const SerialPortDescription& port) {
  auto* device = new (std::nothrow) SerialPortDevice;
  if (device && !device->Open(port)) {
    delete device;
    return nullptr;
  }
  return device;
}

void CloseSerialPortDevice(IODevice* device) {
  // The cast is unchecked, so only a SerialPortDevice may be passed in.
  auto* serial = static_cast<SerialPortDevice*>(device);
  if (!serial) return;
  serial->Close();
  delete serial;
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
