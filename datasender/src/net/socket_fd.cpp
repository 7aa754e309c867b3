/*
 * Owns a socket descriptor and wraps the blocking calls made on one. Ownership moves through
 * release(), which leaves -1 behind, so a moved-from object closes nothing. The free functions
 * retry or sort the system's errors, so that callers see a plain result.
 */
#include "net/socket_fd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace bds {

SocketFd& SocketFd::operator=(SocketFd&& other) noexcept {
  // Without this test a self-move would close the descriptor it is meant to keep.
  if (this != &other) {
    close();
    fd_ = other.release();
  }
  return *this;
}

int SocketFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void SocketFd::shutdown() const {
  // The descriptor stays open, so its number cannot be reused while another thread is still
  // returning from a call on it.
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void SocketFd::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

SocketFd bindAnyAddress(int type, std::uint16_t port) {
  SocketFd socket(::socket(AF_INET, type | SOCK_CLOEXEC, 0));
  const int reuse = 1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  // The chain stops at the first failing step, and the local object's destructor then closes
  // whatever was opened.
  if (!socket.valid() ||
      ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
      ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return SocketFd();
  return socket;
}

int localPort(const SocketFd& socket) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (!socket.valid() ||
      ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return 0;
  return ntohs(address.sin_port);
}

bool sendAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (sent < 0) {
      // Interrupted before any byte was taken, so the same range is sent again.
      if (errno == EINTR) continue;
      return false;
    }
    // If 4 of 10 bytes went out, the next send starts at offset 4 with 6 left.
    bytes += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

Received receiveSome(int fd, void* buffer, std::size_t size, std::size_t& count) {
  count = 0;
  const ssize_t got = ::recv(fd, buffer, size, 0);
  if (got > 0) {
    count = static_cast<std::size_t>(got);
    return Received::kData;
  }
  // A stream receive of size 0 can also end here, so callers ask for at least one byte.
  if (got == 0) return Received::kClosed;
  switch (errno) {
    case EBADF:
    case ENOTSOCK:
    case ECONNABORTED:
    case ECONNRESET:
    case ENOTCONN:
      return Received::kBroken;
    default:  // EAGAIN / EWOULDBLOCK of the receive time-out, EINTR, and passing errors
      return Received::kRetry;
  }
}

}  // namespace bds
