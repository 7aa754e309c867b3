// The transport of a network hub's helper: its end of a local-socket pair, named after the hub's
// address ("address:port"). Opening connects to the dispatcher's server and introduces the end by
// that name as its first packet, by which the dispatcher learns which hub it serves.
//
// Threads: made, opened, used, closed and destroyed on the helper's I/O thread, like every
// transport; the dispatcher's thread writes into the socket through the pair's own locks.
#pragma once

#include <QObject>
#include <QString>

#include "tlcore/comm/io/io_device.h"

namespace tlcore {
namespace comm {
namespace internal {

class LLocalSocket;

// The device's part in Qt's object system: the socket and the name it introduces itself by.
class LocalSocketDeviceImpl : public QObject {
  Q_OBJECT

 public:
  explicit LocalSocketDeviceImpl(QString name);
  ~LocalSocketDeviceImpl() override;
  LLocalSocket* socket = nullptr;  // owned
  QString name;

 public slots:
  // Writes the name, in the local 8-bit encoding, as the socket's first packet.
  void connectedServer();
};

class LocalSocketDevice : public IODevice {
 public:
  using Impl = LocalSocketDeviceImpl;

  LocalSocketDevice() = default;
  ~LocalSocketDevice() override;
  LocalSocketDevice(const LocalSocketDevice&) = delete;
  LocalSocketDevice& operator=(const LocalSocketDevice&) = delete;

  // False when no dispatcher's server exists.
  bool Open(const QString& name);
  void Close();
  LLocalSocket* Socket() const { return impl_ ? impl_->socket : nullptr; }

  std::int64_t BytesAvailable() override;
  // A failed wait is always a time-out: the pair has no failure of its own.
  bool HasNoTimeoutError() override { return false; }
  bool Write(const char* data, std::int64_t length) override;
  bool WaitForReadyRead(int milliseconds) override;
  std::int64_t Read(char* buffer, std::int64_t maximum) override;
  std::string GetName() override;
  int GetType() override { return kLocalSocket; }
  std::uint64_t DroppedPackets() override;

 private:
  Impl* impl_ = nullptr;
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
