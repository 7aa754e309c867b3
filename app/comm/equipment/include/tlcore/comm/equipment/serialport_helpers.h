// The family helpers bound to a serial port: they open the port by its kept name on the I/O
// thread, close it there, and release themselves by joining the I/O thread.
//
//   auto* helper = new SerialportDrivaraHelperImpl(SerialPortDescription::FromName("/dev/pts/3"));
//   helper->Initialize(equipment.impl);
//   ...
//   helper->Stop();
//   helper->Release();   // waits for the running task and the run-at-stop ones; deletes helper
#pragma once

#include "tlcore/comm/equipment/drivara_helper.h"
#include "tlcore/comm/equipment/legacy_helper.h"
#include "tlcore/comm/serial/serial_port_description.h"

namespace tlcore {
namespace comm {
namespace internal {

// A SerialPortDevice opened on `port`, or null when the port does not open.
IODevice* OpenSerialPortDevice(const SerialPortDescription& port);
void CloseSerialPortDevice(IODevice* device);

class SerialportLegacyHelperImpl : public LegacyHelperImpl {
 public:
  explicit SerialportLegacyHelperImpl(const SerialPortDescription& port) : port_(port) {}
  // Stops and joins the I/O thread when Release did not.
  ~SerialportLegacyHelperImpl() override;
  void Release() override;
  IODevice* CreateIODevice() override { return OpenSerialPortDevice(port_); }
  void DestroyIODevice(IODevice* device) override { CloseSerialPortDevice(device); }
  const SerialPortDescription& Port() const { return port_; }

 private:
  SerialPortDescription port_;
};

class SerialportDrivaraHelperImpl : public DrivaraHelperImpl {
 public:
  explicit SerialportDrivaraHelperImpl(const SerialPortDescription& port) : port_(port) {}
  // Stops and joins the I/O thread when Release did not.
  ~SerialportDrivaraHelperImpl() override;
  void Release() override;
  IODevice* CreateIODevice() override { return OpenSerialPortDevice(port_); }
  void DestroyIODevice(IODevice* device) override { CloseSerialPortDevice(device); }
  const SerialPortDescription& Port() const { return port_; }

 private:
  SerialPortDescription port_;
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
