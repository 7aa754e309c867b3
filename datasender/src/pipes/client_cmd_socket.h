// One connection of a command pipe and the thread that reads its request records, has the
// command callback answer each one and sends the reply back, one record at a time. A connection
// on which nothing arrives for longer than its idle limit while it waits for a request (whole or
// in part) is closed: a peer that connects and stays silent holds no thread for ever.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "net/socket_fd.h"

namespace bds {

// The time idle connections are measured on; tests give a clock they move by hand.
using PipeClock = std::function<std::chrono::steady_clock::time_point()>;

struct IdleRule {
  PipeClock clock;  // the steady clock when empty
  std::chrono::steady_clock::duration limit = std::chrono::minutes(2);
  // Counts every byte received, once the time it came is taken (tests wait on it); may be null.
  std::atomic<std::uint64_t>* received = nullptr;
};

class ClientCmdSocket {
 public:
  // Takes the accepted connection and sets its one-second receive time-out. ended is called
  // once, on the connection's own thread, when the connection ends by itself (the peer left, an
  // error, a bad length, idle too long), so that the owner can remove it.
  ClientCmdSocket(int fd, std::function<void()> ended, IdleRule idle = {});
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
  // Receives exactly size bytes; false when the connection ends, stays idle past the limit or
  // the pipe stops first.
  bool receiveExactly(std::uint8_t* buffer, std::size_t size);
  std::chrono::steady_clock::time_point now() const;

  SocketFd socket_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> ended_{false};
  const std::function<void()> endedCallback_;
  const IdleRule idle_;
  // When the connection was accepted, the last byte arrived or the last reply went out; the
  // receiving thread's own once it runs.
  std::chrono::steady_clock::time_point lastActivity_;
};

}  // namespace bds
