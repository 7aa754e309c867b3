// A UDP data pipe: a datagram socket bound to a local port that sends every frame the host
// pushes as one datagram to each target of its list, in the order pushed. Nothing is received.
//
// Threads: the sending thread; host threads push frames and change targets at any time; one host
// thread at a time starts and stops the pipe, never together with the other calls.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/failure_text.h"
#include "net/socket_fd.h"
#include "pipes/frame_queue.h"

namespace bds {

// The target (address, port) of a dotted IPv4 text; nothing for a null or unparsable text.
std::optional<sockaddr_in> udpTarget(const char* address, int port);

class ServerUdpSocket {
 public:
  ServerUdpSocket() = default;
  ~ServerUdpSocket() { stop_server(); }
  ServerUdpSocket(const ServerUdpSocket&) = delete;
  ServerUdpSocket& operator=(const ServerUdpSocket&) = delete;

  // Binds the any-address at port (address reuse on, so pipes may share a port; broadcast off)
  // and starts the sending thread; a running pipe is stopped first. False with the reason in the
  // failure text.
  bool start_server(const std::string& localAddress, std::uint16_t port);
  // Frees the queued frames, ends the thread and closes the socket. The targets stay.
  void stop_server();
  void push_data(const void* bytes, int length);
  // False for an unparsable address or a target already in the list.
  bool add_client(const char* address, int port);
  // False for an unparsable address or a target not in the list.
  bool remove_client(const char* address, int port);

  int port() const { return port_; }
  int boundPort() const { return localPort(socket_); }
  const std::string& localAddress() const { return localAddress_; }
  std::string failureText() const { return failure_.text(); }
  std::size_t targetCount() const;
  // Keeps pushed frames queued while held (see FrameQueue::hold).
  void holdSending(bool held) { queue_.hold(held); }

 private:
  void sendLoop();

  SocketFd socket_;
  std::string localAddress_;
  int port_ = 0;
  FailureText failure_;
  std::thread thread_;
  // Frames not yet sent; open while the pipe runs, its closing ends the sending thread.
  FrameQueue queue_;
  // Guards targets_: host threads add and remove, the sending thread walks it for each frame.
  mutable std::mutex targetsMutex_;
  std::vector<sockaddr_in> targets_;
};

}  // namespace bds
