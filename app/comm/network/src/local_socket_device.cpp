/*
 * Presents one end of a local-socket pair as an I/O device. Open creates the socket and connects
 * it, which sends the device's name as the first packet; reads, writes and waits then pass
 * straight to the socket. On a device that is not open, those calls return a failure or empty
 * value.
 */
#include "tlcore/comm/network/local_socket_device.h"

#include <cstdint>
#include <new>

#include "tlcore/comm/network/local_socket.h"

namespace tlcore {
namespace comm {
namespace internal {

LocalSocketDeviceImpl::LocalSocketDeviceImpl(QString deviceName) : name(std::move(deviceName)) {}

LocalSocketDeviceImpl::~LocalSocketDeviceImpl() { delete socket; }

// Runs inside ConnectToServer, before Open returns, so the name precedes whatever the device's
// user writes.
void LocalSocketDeviceImpl::connectedServer() {
  const QByteArray introduction = name.toLocal8Bit();
  socket->Write(introduction.constData(), introduction.size());
}

LocalSocketDevice::~LocalSocketDevice() { delete impl_; }

bool LocalSocketDevice::Open(const QString& name) {
  if (impl_) return false;
  impl_ = new (std::nothrow) Impl(name);
  if (impl_) impl_->socket = new (std::nothrow) LLocalSocket;
  if (impl_ && impl_->socket) {
    // Must come before ConnectToServer, which emits the signal during the call.
    QObject::connect(impl_->socket, &LLocalSocket::connected, impl_, &Impl::connectedServer);
    if (impl_->socket->ConnectToServer()) return true;
  }
  // Deletes the socket as well and resets the pointer, so Open may be tried again.
  delete impl_;
  impl_ = nullptr;
  return false;
}

// Keeps impl_, so packets already queued can still be read, but Open stays refused.
void LocalSocketDevice::Close() {
  if (impl_ && impl_->socket) impl_->socket->close();
}

// The next packet's size, not the total queued: a buffer this large reads exactly one packet.
std::int64_t LocalSocketDevice::BytesAvailable() {
  return impl_ ? impl_->socket->NextPacketSize() : 0;
}

bool LocalSocketDevice::Write(const char* data, std::int64_t length) {
  if (!impl_ || length <= 0 || length > INT32_MAX) return false;
  return impl_->socket->Write(data, static_cast<int>(length)) == length;
}

bool LocalSocketDevice::WaitForReadyRead(int milliseconds) {
  return impl_ && impl_->socket->waitForReadyRead(milliseconds);
}

std::int64_t LocalSocketDevice::Read(char* buffer, std::int64_t maximum) {
  return impl_ ? impl_->socket->readData(buffer, maximum) : -1;
}

std::uint64_t LocalSocketDevice::DroppedPackets() {
  return impl_ ? impl_->socket->DroppedPackets() : 0;
}

std::string LocalSocketDevice::GetName() {
  return impl_ ? impl_->name.toUtf8().toStdString() : std::string();
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
