// The transport between the program and one device: a serial port or, for network hubs, a local
// socket. The protocols read, write and wait only through it. Created, used and destroyed by one
// thread (a helper's I/O thread or a probe's pool thread); valid between its owner's open and
// close.
#pragma once

#include <cstdint>
#include <string>

namespace tlcore {
namespace comm {
namespace internal {

class IODevice {
 public:
  // Transport kinds, as the equipment reports its connection type.
  enum Type { kLocalSocket = 1, kSerialPort = 2 };

  // Bytes that can be read without waiting.
  virtual std::int64_t BytesAvailable() = 0;
  // True when the device's last error is anything but a time-out: a failed wait with this true
  // is a device failure (an unplugged port), with it false a time-out.
  virtual bool HasNoTimeoutError() = 0;
  // True when every byte was written and sent.
  virtual bool Write(const char* data, std::int64_t length) = 0;
  // True when data became readable within the time.
  virtual bool WaitForReadyRead(int milliseconds) = 0;
  // Bytes read into the buffer, at most `maximum`; negative on error.
  virtual std::int64_t Read(char* buffer, std::int64_t maximum) = 0;
  // The device's name in UTF-8 (the serial port's name).
  virtual std::string GetName() = 0;
  virtual int GetType() = 0;
  virtual ~IODevice() = default;
  // Packets the transport dropped unread since it opened, to make room for newer ones (a network
  // hub's local socket under a flood); a serial port drops none.
  virtual std::uint64_t DroppedPackets() { return 0; }
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
