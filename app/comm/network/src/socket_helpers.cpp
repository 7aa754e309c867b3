/*
 * Opens and closes the local-socket device through which a helper reaches its hub.
 */
#include "tlcore/comm/network/socket_helpers.h"

#include <QString>
#include <new>

#include "tlcore/comm/network/local_socket_device.h"

namespace tlcore {
namespace comm {
namespace internal {

IODevice* SocketTamberHelperImpl::CreateIODevice() {
  auto* device = new (std::nothrow) LocalSocketDevice;
  // A device that fails to open is deleted here, so the caller receives an open one or null.
  if (device && !device->Open(QString::fromStdString(hub_.ToString()))) {
    delete device;
    return nullptr;
  }
  return device;
}

void SocketTamberHelperImpl::DestroyIODevice(IODevice* device) {
  // The cast relies on CreateIODevice making this type.
  auto* socket = static_cast<LocalSocketDevice*>(device);
  if (!socket) return;
  socket->Close();
  delete socket;
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
