/*
 * Gives the device one way to exchange bytes with a host over a pseudo-terminal, a pair of
 * descriptors or a UDP socket. The open functions at the end build the transports, whose
 * constructors throw when the system refuses a step. The descriptors they work on are
 * non-blocking, so a read or write that can do nothing yields 0 instead of waiting. The stream
 * transports share readSome and writeSome; UDP has its own rules, because a failed datagram does
 * not mean that the host has gone.
 */
#include "suitsim/device/transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "suitsim/error.h"

namespace suitsim {
namespace {

// Reads errno, so it has to run before another call, such as close, can overwrite the value.
std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

void setNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  // The flags already set are read first and kept; writing O_NONBLOCK alone would clear others
  // such as O_APPEND.
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
    throw Error(systemError("cannot make a descriptor non-blocking"));
}

long readSome(int fd, std::uint8_t* buffer, std::size_t size) {
  const ssize_t n = ::read(fd, buffer, size);
  // A read of 0 bytes must not be returned as 0, which means that nothing waits: it falls through
  // to -1.
  if (n > 0) return static_cast<long>(n);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  return -1;  // end of input, or a pseudo-terminal without its slave (EIO)
}

long writeSome(int fd, const std::uint8_t* data, std::size_t size, bool socket) {
  // With MSG_NOSIGNAL a closed peer gives EPIPE, and so -1, instead of a SIGPIPE that ends the
  // process. send works on sockets only, so other descriptors go through write.
  const ssize_t n = socket ? ::send(fd, data, size, MSG_NOSIGNAL) : ::write(fd, data, size);
  if (n >= 0) return static_cast<long>(n);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  return -1;
}

class PseudoTerminal : public Transport {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0) throw Error(systemError("cannot open a pseudo-terminal"));
    char path[256];
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, path, sizeof path) != 0) {
      // The message is made before close, which may change errno. The descriptor is closed by hand
      // because the destructor does not run when a constructor throws.
      const std::string error = systemError("cannot unlock the pseudo-terminal");
      ::close(master_);
      throw Error(error);
    }
    path_ = path;
    MakeRaw();
    // A slave that was never opened does not show as hung up; one opened and closed again
    // does, until a host opens it.
    const int slave = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0) ::close(slave);
  }
  ~PseudoTerminal() override { ::close(master_); }

  int readFd() const override { return master_; }
  int writeFd() const override { return master_; }
  long read(std::uint8_t* buffer, std::size_t size) override {
    return readSome(master_, buffer, size);
  }
  long write(const std::uint8_t* data, std::size_t size) override {
    return writeSome(master_, data, size, false);
  }
  // While no process holds the slave, the master reports hang-up at once.
  bool hostPresent() override {
    pollfd p{master_, 0, 0};
    // No events are asked for, since poll reports POLLHUP regardless, and the timeout of 0 makes
    // it a mere query. A failed poll counts as no host.
    return ::poll(&p, 1, 0) >= 0 && !(p.revents & POLLHUP);
  }
  void hostArrived() override { MakeRaw(); }
  bool endsWithHost() const override { return false; }
  std::string name() const override { return path_; }

 private:
  // A fresh pseudo-terminal echoes and turns carriage returns into line feeds: binary frames
  // need it raw. Settings made on the master apply to the slave.
  void MakeRaw() {
    termios t;
    if (tcgetattr(master_, &t) != 0) return;
    cfmakeraw(&t);
    tcsetattr(master_, TCSANOW, &t);
  }

  int master_ = -1;
  std::string path_;
};

class Descriptors : public Transport {
 public:
  Descriptors(int in, int out, bool owned, bool socket, std::string name)
      : in_(in), out_(out), owned_(owned), socket_(socket), name_(std::move(name)) {
    setNonBlocking(in_);
    if (out_ != in_) setNonBlocking(out_);
  }
  ~Descriptors() override {
    if (!owned_) return;
    ::close(in_);
    // Both may be one descriptor, as for a socket pair, which must not be closed twice.
    if (out_ != in_) ::close(out_);
  }
  int readFd() const override { return in_; }
  int writeFd() const override { return out_; }
  long read(std::uint8_t* buffer, std::size_t size) override { return readSome(in_, buffer, size); }
  long write(const std::uint8_t* data, std::size_t size) override {
    return writeSome(out_, data, size, socket_);
  }
  std::string name() const override { return name_; }

 private:
  int in_, out_;
  bool owned_, socket_;
  std::string name_;
};

sockaddr_in ipv4(const std::string& address, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1)
    throw Error("not an IPv4 address: \"" + address + "\"");
  return a;
}

class Datagram : public Transport {
 public:
  explicit Datagram(const DatagramLink& link)
      : link_(link), host_(ipv4(link.hostAddress, link.port)) {
    const sockaddr_in self = ipv4(link.hubAddress, link.port);
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw Error(systemError("cannot open a UDP socket"));
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0) {
      const std::string error = systemError("cannot bind " + name());
      ::close(fd_);
      throw Error(error);
    }
  }
  ~Datagram() override { ::close(fd_); }

  int readFd() const override { return fd_; }
  int writeFd() const override { return fd_; }
  long read(std::uint8_t* buffer, std::size_t size) override {
    const ssize_t n = ::recv(fd_, buffer, size, 0);
    if (n >= 0) return static_cast<long>(n);
    return 0;  // nothing waits, or the host refused a datagram: a host may always come back
  }
  long write(const std::uint8_t* data, std::size_t size) override {
    const ssize_t n =
        ::sendto(fd_, data, size, 0, reinterpret_cast<const sockaddr*>(&host_), sizeof host_);
    if (n >= 0) return static_cast<long>(n);
    // A failed send looks like a full link, not like a lost host, so this transport does not
    // return -1.
    return 0;
  }
  void hostArrived() override {
    const std::vector<std::uint8_t> text = hubAnnouncement(link_.hubId, link_.typeBytes);
    // 10 cuts the 13 bytes after "HK": 2 for "OK", 4 of the id, 2 type bytes and those 2 letters.
    // "C", CR and LF are left for the second datagram.
    const std::size_t first = link_.splitAnnouncement ? 10 : text.size();
    write(text.data(), first);
    if (first < text.size()) write(text.data() + first, text.size() - first);
  }
  bool endsWithHost() const override { return false; }
  std::string name() const override {
    return "udp " + link_.hubAddress + ":" + std::to_string(link_.port);
  }

 private:
  DatagramLink link_;
  sockaddr_in host_;
  int fd_ = -1;
};

}  // namespace

std::vector<std::uint8_t> hubAnnouncement(std::uint32_t hubId, const std::uint8_t typeBytes[2]) {
  std::vector<std::uint8_t> text = {'O', 'K'};
  // Lowest byte first: an id of 0x01020304 goes out as 04 03 02 01.
  for (int i = 0; i < 4; ++i) text.push_back(static_cast<std::uint8_t>(hubId >> (8 * i)));
  text.push_back(typeBytes[0]);
  text.push_back(typeBytes[1]);
  for (char c : {'H', 'K', 'C', '\r', '\n'}) text.push_back(static_cast<std::uint8_t>(c));
  return text;
}

std::unique_ptr<Transport> openDatagram(const DatagramLink& link) {
  return std::make_unique<Datagram>(link);
}

std::unique_ptr<Transport> openPseudoTerminal() { return std::make_unique<PseudoTerminal>(); }

std::unique_ptr<Transport> openStdio() {
  // Not owned, so stdin and stdout stay open when the transport is destroyed; not marked as a
  // socket, because send would fail on a pipe or a terminal.
  return std::make_unique<Descriptors>(STDIN_FILENO, STDOUT_FILENO, false, false, "stdin/stdout");
}

std::unique_ptr<Transport> openSocketPair(int* hostFd) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
    throw Error(systemError("cannot open a socket pair"));
  *hostFd = fds[1];
  // Only the device's end is made non-blocking here; the host's end keeps the blocking default.
  return std::make_unique<Descriptors>(fds[0], fds[0], true, true, "socket pair");
}

}  // namespace suitsim
