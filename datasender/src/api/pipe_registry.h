// Every open pipe of the process, by kind, in the order they were opened: TCP data pipes,
// command pipes, UDP data pipes. A handle is the address of a pipe object; a handle not in the
// registry is ignored.
//
// The registry takes no lock (the host creates and closes pipes from one thread and stops
// sending to a pipe before it closes it); pushing frames and changing UDP targets of an open
// pipe may run on any thread, as each pipe guards its own queue and targets.
#pragma once

#include <memory>
#include <vector>

#include "pipes/server_cmd_socket.h"
#include "pipes/server_tcp_socket.h"
#include "pipes/server_udp_socket.h"

namespace bds {

class PipeRegistry {
 public:
  // The process's registry, made when the library is loaded and never freed, so that nothing is
  // torn down at exit under a pipe's running threads.
  static PipeRegistry& instance();

  // The open pipe of that kind with this port, else a new one started on it; null when it
  // cannot start.
  ServerTcpSocket* createDataPipe(int port);
  ServerCmdSocket* createCmdPipe(int port);
  // Always a new pipe, on the port cut to 16 bits; null when it cannot start.
  ServerUdpSocket* createUdpDataPipe(int port);

  ServerTcpSocket* findDataPipe(const void* handle) const;
  ServerCmdSocket* findCmdPipe(const void* handle) const;
  ServerUdpSocket* findUdpDataPipe(const void* handle) const;

  // Stops and frees the pipe of whichever kind holds the handle.
  void close(const void* handle);
  // Stops and frees every TCP data pipe, then every command pipe; UDP data pipes stay.
  void closeAllTcp();

 private:
  PipeRegistry() = default;

  std::vector<std::unique_ptr<ServerTcpSocket>> dataPipes_;
  std::vector<std::unique_ptr<ServerCmdSocket>> cmdPipes_;
  std::vector<std::unique_ptr<ServerUdpSocket>> udpPipes_;
};

}  // namespace bds
