#include "net/tcp_listener.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace bds {
namespace {

void drain(int eventFd) {
  std::uint64_t count = 0;
  while (::read(eventFd, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

}  // namespace

bool TcpListener::open(int port, FailureText& failure) {
  close();
  // Non-blocking, so that a connection reset between poll and accept cannot block the thread.
  SocketFd socket = bindAnyAddress(SOCK_STREAM | SOCK_NONBLOCK, static_cast<std::uint16_t>(port));
  if (!socket.valid()) {
    failure.set("Server bind port : %d failed!", port);
    return false;
  }
  if (::listen(socket.get(), SOMAXCONN) != 0) {
    failure.set("Server listen failed!");
    return false;
  }
  SocketFd wakeup(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!wakeup.valid()) {
    failure.set("Server listen failed!");
    return false;
  }
  socket_ = std::move(socket);
  wakeup_ = std::move(wakeup);
  return true;
}

void TcpListener::close() {
  socket_.close();
  wakeup_.close();
}

TcpListener::Event TcpListener::wait(int& fd, int& error) {
  for (;;) {
    pollfd fds[2] = {{wakeup_.get(), POLLIN, 0}, {socket_.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return Event::kFailed;
    }
    if (fds[0].revents != 0) {
      drain(wakeup_.get());
      return Event::kWoken;
    }
    fd = ::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return Event::kConnection;
    // A connection that went away before it was taken, or a spurious wake-up: wait again.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED || errno == EINTR ||
        errno == EPROTO)
      continue;
    error = errno;
    return Event::kFailed;
  }
}

void TcpListener::wake() {
  const std::uint64_t one = 1;
  while (::write(wakeup_.get(), &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void TcpListener::rest(int milliseconds) {
  pollfd fd = {wakeup_.get(), POLLIN, 0};
  while (::poll(&fd, 1, milliseconds) < 0 && errno == EINTR) {
  }
  // A wake-up is left pending so that the next wait sees it.
}

}  // namespace bds
