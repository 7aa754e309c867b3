// The serial transport: one port opened at 921600 baud, 8 data bits, 1 stop bit, no parity and no
// flow control. Every read, write and wait blocks on the calling thread, so the device needs no
// event loop; it is opened, used, closed and destroyed by one thread.
//
//   SerialPortDevice device;
//   if (!device.Open(SerialPortDescription::FromName("/dev/pts/3"))) ...;  // held by another?
//   device.Write(frame, length);            // waits until the line took every byte
//   device.WaitForReadyRead(5);
//   device.Close();
//
// VTIODevice_SerialPortWithTimeOut, the probe's variant, gives a write up after 500 ms, so a
// device that never drains the line cannot hold a probe for ever.
#pragma once

#include <memory>

#include "tlcore/comm/io/io_device.h"
#include "tlcore/comm/serial/serial_port.h"
#include "tlcore/comm/serial/serial_port_description.h"

namespace tlcore {
namespace comm {
namespace internal {

class SerialPortDevice : public IODevice {
 public:
  static constexpr qint32 kBaudRate = 921600;

  SerialPortDevice();
  // Closes the port if its owner did not.
  ~SerialPortDevice() override;
  SerialPortDevice(const SerialPortDevice&) = delete;
  SerialPortDevice& operator=(const SerialPortDevice&) = delete;

  // Opens the port for reading and writing with the line settings above. False when a setting or
  // the open fails (a port held by another handle fails); the device then stays closed.
  bool Open(const SerialPortDescription& port);
  // Does nothing on a closed device.
  void Close();
  // The open port, or null while closed.
  const SerialPort* Port() const { return port_.get(); }

  std::int64_t BytesAvailable() override;
  bool HasNoTimeoutError() override;
  bool Write(const char* data, std::int64_t length) override;
  bool WaitForReadyRead(int milliseconds) override;
  std::int64_t Read(char* buffer, std::int64_t maximum) override;
  std::string GetName() override;
  int GetType() override { return kSerialPort; }

 protected:
  // Writes and waits until every byte has left Qt's buffer: for at most `timeoutMs`, or without
  // a limit when it is negative. False on a short write or when the wait fails.
  bool WriteWithin(const char* data, std::int64_t length, int timeoutMs);

 private:
  std::unique_ptr<SerialPort> port_;
};

class VTIODevice_SerialPortWithTimeOut : public SerialPortDevice {
 public:
  static constexpr int kWriteTimeoutMs = 500;

  bool Write(const char* data, std::int64_t length) override {
    return WriteWithin(data, length, kWriteTimeoutMs);
  }
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
