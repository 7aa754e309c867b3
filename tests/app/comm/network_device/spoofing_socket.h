// Plain datagram sockets on loopback that play hubs and their spoofers: bound with address reuse
// on, so that a second socket can share a hub's address and port and send as that hub. Used by
// the network tests and the flood benchmark.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace networktest {

// A datagram socket bound to the address and port; -1 when it cannot be made.
inline int sharedUdpSocket(const std::string& address, std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in self{};
  self.sin_family = AF_INET;
  self.sin_port = htons(port);
  ::inet_pton(AF_INET, address.c_str(), &self.sin_addr);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// One datagram to the address at the port.
inline void sendDatagram(int fd, const std::vector<std::uint8_t>& datagram, const char* address,
                         std::uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  ::inet_pton(AF_INET, address, &to.sin_addr);
  ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
           sizeof to);
}

}  // namespace networktest
