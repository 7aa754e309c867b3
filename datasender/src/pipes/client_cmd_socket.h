// One connection of a command pipe and the thread that reads its request records, has the
// command callback answer each one and sends the reply back, one record at a time.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "net/socket_fd.h"

namespace bds {

class ClientCmdSocket {
 public:
  // Takes the accepted connection and sets its one-second receive time-out. ended is called
  // once, on the connection's own thread, when the connection ends by itself (the peer left, an
  // error, a bad length), so that the owner can remove it.
  ClientCmdSocket(int fd, std::function<void()> ended);
  ~ClientCmdSocket();
  ClientCmdSocket(const ClientCmdSocket&) = delete;
  ClientCmdSocket& operator=(const ClientCmdSocket&) = delete;

  // Stops an earlier receiving thread and starts a new one; false when it cannot start.
  bool start();
  // Shuts the connection down (a receive or a reply send in progress returns) and joins the
  // thread, which may first finish a callback in progress. Not from the receiving thread.
  void stop();
  // True once the thread has ended by itself.
  bool ended() const { return ended_.load(); }

 private:
  void run();
  // Receives exactly size bytes; false when the connection ends or the pipe stops first.
  bool receiveExactly(std::uint8_t* buffer, std::size_t size);

  SocketFd socket_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> ended_{false};
  const std::function<void()> endedCallback_;
};

}  // namespace bds
