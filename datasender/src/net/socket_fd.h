// An owned socket descriptor and the blocking calls every pipe makes on one.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace bds {

class SocketFd {
 public:
  SocketFd() = default;
  explicit SocketFd(int fd) : fd_(fd) {}
  ~SocketFd() { close(); }
  SocketFd(const SocketFd&) = delete;
  SocketFd& operator=(const SocketFd&) = delete;
  SocketFd(SocketFd&& other) noexcept : fd_(other.release()) {}
  SocketFd& operator=(SocketFd&& other) noexcept;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();

  // Ends both directions of a connection: a thread blocked in send or recv on it returns at once.
  // Any thread, while the descriptor stays open.
  void shutdown() const;
  // Only once no other thread uses the descriptor.
  void close();

 private:
  int fd_ = -1;
};

// A socket of the type (SOCK_STREAM or SOCK_DGRAM, flags allowed) bound to the any-address at
// port with address reuse on; invalid when a step fails.
SocketFd bindAnyAddress(int type, std::uint16_t port);
// The port a socket is bound to; 0 for an invalid one.
int localPort(const SocketFd& socket);

// Sends every byte, going on after partial sends and interruptions; never raises SIGPIPE.
// False when the connection fails (errno tells why).
bool sendAll(int fd, const void* data, std::size_t size);

// One receive of at most size bytes. How it ended:
enum class Received {
  kData,    // count bytes arrived
  kClosed,  // the peer closed the connection, or it was shut down
  kBroken,  // the connection is gone (reset, aborted, not connected, not a socket)
  kRetry,   // nothing this time (receive time-out, interruption, a passing error)
};
Received receiveSome(int fd, void* buffer, std::size_t size, std::size_t& count);

}  // namespace bds
