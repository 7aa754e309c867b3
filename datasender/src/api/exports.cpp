// The library's C interface. No exception leaves it: a failure shows only in the result.
#include "KinodeDataSender.h"
#include "api/pipe_registry.h"
#include "pipes/command_callback.h"

using bds::PipeRegistry;

extern "C" {

// A second call for an open port returns the same handle and no count is kept, so one BDSClosePipe
// ends the pipe for every holder.
BDS_API void* BDSCreateDataPipe(int port) {
  try {
    // Making a pipe allocates memory and can throw; an exception must not cross into a C caller,
    // so it turns into null.
    return PipeRegistry::instance().createDataPipe(port);
  } catch (...) {
    return nullptr;
  }
}

BDS_API void* BDSCreateUDPDataPipe(int port) {
  try {
    return PipeRegistry::instance().createUdpDataPipe(port);
  } catch (...) {
    return nullptr;
  }
}

BDS_API void* BDSCreateCmdPipe(int port) {
  try {
    return PipeRegistry::instance().createCmdPipe(port);
  } catch (...) {
    return nullptr;
  }
}

BDS_API void BDSSendData(void* pipe, const void* data, int length) {
  // A length of 0 passes this test and is left to the pipe.
  if (data == nullptr || length < 0) return;
  try {
    const PipeRegistry& registry = PipeRegistry::instance();
    // The handle is only compared with the listed addresses, so a null or a command pipe's handle
    // matches neither list and the frame is dropped.
    if (bds::ServerTcpSocket* tcp = registry.findDataPipe(pipe)) {
      tcp->push_data(data, length);
    } else if (bds::ServerUdpSocket* udp = registry.findUdpDataPipe(pipe)) {
      udp->push_data(data, length);
    }
  } catch (...) {
    // Out of memory for the copy: the frame is lost, the host goes on.
  }
}

BDS_API int BDSAddUDPClient(void* pipe, const char* address, int port) {
  try {
    bds::ServerUdpSocket* udp = PipeRegistry::instance().findUdpDataPipe(pipe);
    // The null test comes first, so add_client never runs without a pipe.
    return udp != nullptr && udp->add_client(address, port) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

BDS_API bool BDSRemoveUDPClient(void* pipe, const char* address, int port) {
  try {
    bds::ServerUdpSocket* udp = PipeRegistry::instance().findUdpDataPipe(pipe);
    return udp != nullptr && udp->remove_client(address, port);
  } catch (...) {
    return false;
  }
}

BDS_API void BDSRegisterCmdCallback(void* user, BDSCmdCallback callback) {
  bds::setCommandCallback(user, callback);
}

// The freed address may serve a later pipe, so the host has to forget the handle.
BDS_API void BDSClosePipe(void* pipe) { PipeRegistry::instance().close(pipe); }

BDS_API void BDSClosePipeAll(void) { PipeRegistry::instance().closeAllTcp(); }

}  // extern "C"
