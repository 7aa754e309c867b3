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
#include "tlcore/comm/equipment/tamber_helper.h"
#include "tlcore/comm/serial/serial_port_description.h"

namespace tlcore {
namespace comm {
namespace internal {

// A SerialPortDevice opened on `port`, or null when the port does not open.
IODevice* OpenSerialPortDevice(const SerialPortDescription& port);
void CloseSerialPortDevice(IODevice* device);

// `FamilyHelper` (LegacyHelperImpl, TamberHelperImpl or DrivaraHelperImpl) over a serial port.
template <class FamilyHelper>
class SerialportHelperImpl : public FamilyHelper {
 public:
  explicit SerialportHelperImpl(const SerialPortDescription& port) : port_(port) {}
  // Stops and joins the I/O thread when Release did not.
  ~SerialportHelperImpl() override { this->StopAndJoin(); }
  // Equipment's thread, after Stop: waits for the I/O thread, then deletes the helper.
  void Release() override {
    this->Join();
    delete this;
  }
  IODevice* CreateIODevice() override { return OpenSerialPortDevice(port_); }
  void DestroyIODevice(IODevice* device) override { CloseSerialPortDevice(device); }
  const SerialPortDescription& Port() const { return port_; }

 private:
  SerialPortDescription port_;
};

class SerialportLegacyHelperImpl : public SerialportHelperImpl<LegacyHelperImpl> {
 public:
  using SerialportHelperImpl::SerialportHelperImpl;
};

class SerialportTamberHelperImpl : public SerialportHelperImpl<TamberHelperImpl> {
 public:
  using SerialportHelperImpl::SerialportHelperImpl;
};

class SerialportDrivaraHelperImpl : public SerialportHelperImpl<DrivaraHelperImpl> {
 public:
  using SerialportHelperImpl::SerialportHelperImpl;
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
