// A command pipe: a TCP server on one port whose connections send request records and get each
// answered by the process-wide command callback. Connections are capped: one over the cap is
// closed as it is accepted, and one idle past the limit is closed (see ClientCmdSocket).
//
// Threads: the accept thread adds connections and removes those that ended by themselves (they
// wake it); each connection has its own receiving thread. One host thread at a time starts and
// stops the pipe.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/failure_text.h"
#include "net/tcp_listener.h"
#include "pipes/client_cmd_socket.h"

namespace bds {

class ServerCmdSocket {
 public:
  static constexpr int kMaxConnections = 64;

  ServerCmdSocket() = default;
  ~ServerCmdSocket() { stop_server(); }
  ServerCmdSocket(const ServerCmdSocket&) = delete;
  ServerCmdSocket& operator=(const ServerCmdSocket&) = delete;

  // Listens on port and starts the accept thread; a running pipe is stopped first. False with
  // the reason in the failure text.
  bool start_server(const std::string& localAddress, int port);
  // Ends the accept thread and every connection; can start again.
  void stop_server();
  // Stops, frees and forgets the connection if it is still in the list.
  void remove_client(ClientCmdSocket* connection);

  int port() const { return port_; }
  int boundPort() const { return listener_.boundPort(); }
  const std::string& localAddress() const { return localAddress_; }
  std::string failureText() const { return failure_.text(); }
  int connectionCount() const;
  // How long a connection may stay idle, and the clock it is measured on; read as connections
  // are accepted, so set before the pipe starts.
  void setIdleRule(IdleRule idle) { idle_ = std::move(idle); }

 private:
  void acceptLoop();
  void addConnection(int fd);
  void removeEnded();

  TcpListener listener_;
  // Guards connections_: the accept thread (add, remove), remove_client and stop_server take it;
  // receiving threads never do, so joining them under it cannot deadlock.
  mutable std::mutex connectionsMutex_;
  std::vector<std::unique_ptr<ClientCmdSocket>> connections_;
  std::thread acceptThread_;
  std::atomic<bool> accepting_{false};
  std::string localAddress_;
  int port_ = 0;
  FailureText failure_;
  IdleRule idle_;
};

}  // namespace bds
