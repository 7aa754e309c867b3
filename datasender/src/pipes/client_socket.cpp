/*
 * Sends queued frames to one client from a thread of its own, so that a slow peer does not hold up
 * the thread that pushes. push_data fills the queue; run takes all that has piled up and hands it
 * to sendFrames as one batch. stop has to release that thread from both places where it can block,
 * the queue and the socket, before joining it.
 */
#include "pipes/client_socket.h"

#include <limits.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace bds {
namespace {

// Sends the frames back to back, as many per call as the system takes; never raises SIGPIPE.
// False when the connection fails.
bool sendFrames(int fd, const std::vector<Frame>& frames) {
  std::vector<iovec> pieces;
  pieces.reserve(std::min<std::size_t>(frames.size(), IOV_MAX));
  std::size_t next = 0;
  while (next < frames.size()) {
    pieces.clear();
    for (; next < frames.size() && pieces.size() < IOV_MAX; ++next) {
      const std::vector<std::uint8_t>& bytes = *frames[next];
      // An empty frame is left out: as the last piece it would make sendmsg return 0, and first
      // would never move past it.
      if (!bytes.empty()) pieces.push_back({const_cast<std::uint8_t*>(bytes.data()), bytes.size()});
    }
    std::size_t first = 0;
    while (first < pieces.size()) {
      msghdr message{};
      message.msg_iov = pieces.data() + first;
      message.msg_iovlen = pieces.size() - first;
      ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
      if (sent < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      // Skip what went out; the piece cut in the middle resumes from its rest.
      while (sent > 0) {
        // With pieces of 10 and 20 bytes and 15 sent, the first is used up and the second keeps
        // its last 15 bytes for the next call.
        iovec& piece = pieces[first];
        const auto part = std::min(static_cast<std::size_t>(sent), piece.iov_len);
        piece.iov_base = static_cast<std::uint8_t*>(piece.iov_base) + part;
        piece.iov_len -= part;
        sent -= static_cast<ssize_t>(part);
        if (piece.iov_len == 0) ++first;
      }
    }
  }
  return true;
}

}  // namespace

ClientSocket::ClientSocket(int fd, std::function<void()> failed)
    : socket_(fd), failed_(std::move(failed)) {}

ClientSocket::~ClientSocket() {
  stop();
  clear_data();
  socket_.close();
}

bool ClientSocket::start() {
  if (thread_.joinable()) {
    running_ = false;
    queue_.close();
    thread_.join();
  }
  // Opened before the thread exists, because take returns false on a closed queue and run would
  // end at once.
  queue_.open();
  running_ = true;
  try {
    thread_ = std::thread(&ClientSocket::run, this);
  } catch (const std::system_error&) {
    running_ = false;
    queue_.close();
    failure_.set("ClientSocket::start error.");
    return false;
  }
  return true;
}

bool ClientSocket::push_data(const std::vector<Frame>& frames) { return queue_.push(frames); }

void ClientSocket::clear_data() {
  // Emptying without closing: the queue stays open when the client runs.
  if (running_) {
    queue_.open();
  } else {
    queue_.close();
  }
}

void ClientSocket::stop() {
  running_ = false;
  queue_.close();
  socket_.shutdown();
  if (thread_.joinable()) thread_.join();
}

void ClientSocket::run() {
  std::vector<Frame> batch;
  while (running_ && queue_.take(batch)) {
    if (!sendFrames(socket_.get(), batch)) {
      failure_.set("send failed with error: %d.", errno);
      sendFailed_ = true;
      queue_.close();
      // Comes after sendFailed_ is set: the pipe's callback wakes the fan-out thread, which reads
      // that flag to drop the client.
      failed_();
      return;
    }
  }
}

}  // namespace bds
