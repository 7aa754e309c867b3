/*
 * Sends each pushed frame to every listed target from a single thread. push_data only copies and
 * queues, so the host does not wait for the network; the queue has no limits here, so only a
 * stopped pipe turns a frame away. The target list has its own lock and outlives a stop and
 * restart.
 */
#include "pipes/server_udp_socket.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <system_error>

namespace bds {
namespace {

bool sameTarget(const sockaddr_in& a, const sockaddr_in& b) {
  // Both sides are in network byte order, so they compare without conversion.
  return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

}  // namespace

std::optional<sockaddr_in> udpTarget(const char* address, int port) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<std::uint16_t>(port));
  if (address == nullptr || ::inet_pton(AF_INET, address, &target.sin_addr) != 1)
    return std::nullopt;
  return target;
}

bool ServerUdpSocket::start_server(const std::string& localAddress, std::uint16_t port) {
  stop_server();
  // Kept local until the bind has succeeded. localAddress plays no part in the bind: it is only
  // stored, cut to 31 characters.
  SocketFd socket = bindAnyAddress(SOCK_DGRAM, port);
  if (!socket.valid()) {
    failure_.set("Server bind port : %d failed!", port);
    return false;
  }
  socket_ = std::move(socket);
  localAddress_ = localAddress.substr(0, 31);
  port_ = port;
  queue_.open();
  try {
    thread_ = std::thread(&ServerUdpSocket::sendLoop, this);
  } catch (const std::system_error&) {
    failure_.set("ServerUdpSocket::start_server error.");
    return false;
  }
  return true;
}

void ServerUdpSocket::stop_server() {
  // Closing the queue wakes take and ends sendLoop; the socket may be closed only after the join,
  // as the loop can still be sending on it.
  queue_.close();
  if (thread_.joinable()) thread_.join();
  socket_.close();
}

void ServerUdpSocket::push_data(const void* bytes, int length) {
  if (bytes == nullptr || length < 0) return;
  queue_.push(makeFrame(bytes, static_cast<std::size_t>(length)));
}

bool ServerUdpSocket::add_client(const char* address, int port) {
  const std::optional<sockaddr_in> target = udpTarget(address, port);
  if (!target) return false;
  std::lock_guard<std::mutex> lock(targetsMutex_);
  for (const sockaddr_in& t : targets_)
    if (sameTarget(t, *target)) return false;
  targets_.push_back(*target);
  return true;
}

bool ServerUdpSocket::remove_client(const char* address, int port) {
  const std::optional<sockaddr_in> target = udpTarget(address, port);
  if (!target) return false;
  std::lock_guard<std::mutex> lock(targetsMutex_);
  const auto found = std::find_if(targets_.begin(), targets_.end(),
                                  [&](const sockaddr_in& t) { return sameTarget(t, *target); });
  if (found == targets_.end()) return false;
  targets_.erase(found);
  return true;
}

std::size_t ServerUdpSocket::targetCount() const {
  std::lock_guard<std::mutex> lock(targetsMutex_);
  return targets_.size();
}

void ServerUdpSocket::sendLoop() {
  std::vector<Frame> frames;
  while (queue_.take(frames)) {
    for (const Frame& frame : frames) {
      // Locked per frame, not per batch, so that host threads can change targets in between. Once
      // remove_client has returned, no further datagram goes to that target; a new target also
      // gets frames that were already waiting.
      std::lock_guard<std::mutex> lock(targetsMutex_);
      // A datagram a target cannot take (no route, refused, too large) is lost for it alone.
      for (const sockaddr_in& target : targets_)
        ::sendto(socket_.get(), frame->data(), frame->size(), MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&target), sizeof target);
    }
    frames.clear();
  }
}

}  // namespace bds
