// A listening IPv4 stream socket on the any-address, and a wake-up descriptor beside it so that
// the thread waiting for connections can be called back to stop or to tidy up.
#pragma once

#include "net/failure_text.h"
#include "net/socket_fd.h"

namespace bds {

class TcpListener {
 public:
  // Binds the any-address at the low 16 bits of port (address reuse on) and listens with the
  // system's largest backlog. On failure writes "Server bind port : %d failed!" or "Server listen
  // failed!" into failure and returns false, holding nothing.
  bool open(int port, FailureText& failure);
  // Only once no thread waits or wakes.
  void close();
  bool isOpen() const { return socket_.valid(); }
  // The port the socket is bound to (the system's choice when 0 was asked), 0 when closed.
  int boundPort() const { return localPort(socket_); }

  enum class Event { kConnection, kWoken, kFailed };
  // Blocks until a connection is accepted (its descriptor in fd, blocking, close-on-exec), the
  // listener is woken, or accepting fails (errno value in error). The waiting thread only.
  Event wait(int& fd, int& error);
  // Wakes the waiting thread (or its next wait). Any thread, while open.
  void wake();
  // Waits up to milliseconds unless woken first; for a pause after a failed accept.
  void rest(int milliseconds);

 private:
  SocketFd socket_;
  SocketFd wakeup_;  // an eventfd
};

}  // namespace bds
