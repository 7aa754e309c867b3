/*
 * Gives the pipe tests their loop-back clients, receivers, waiting helpers and sample data. Reads
 * share one scheme: a deadline is fixed at the start, poll waits for what is left of it, and recv
 * runs only once the socket is readable. StreamReader collects a TCP stream on its own thread, so
 * a test can push while the stream drains; call waitFor before stop to be sure that the wanted
 * bytes are in. Failures come back as false, an empty optional, 0 or -1, and the test decides what
 * they mean.
 */
#include "datasender/support/loopback.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "net/socket_fd.h"

namespace dstest {
namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

int boundPort(int fd) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  return ntohs(address.sin_port);
}

// Whether fd becomes readable before the deadline.
bool readableBefore(int fd, Clock::time_point deadline) {
  // The time left is worked out anew on each round, so signals that interrupt poll do not lengthen
  // the wait.
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Less than a millisecond left rounds to 0, which still gives one poll without waiting.
    if (left.count() < 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    // A closed or reset connection counts as readable too; the recv that follows tells the
    // difference.
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return false;
  }
}

Clock::time_point after(double seconds) {
  return Clock::now() +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

bool waitUntil(const std::function<bool()>& condition, double seconds) {
  const auto deadline = after(seconds);
  // The condition is tested before the clock, so one that already holds succeeds even with a wait
  // of 0 seconds.
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

int freePort() {
  // A port the system hands out that no TCP listener and no UDP socket holds either.
  for (int attempt = 0; attempt < 50; ++attempt) {
    // The TCP socket stays open while UDP tries the same number. Both are closed before the
    // return, so the port is not reserved for the caller.
    const int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in any = loopback(0);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(tcp, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
      ::close(tcp);
      continue;
    }
    const int port = boundPort(tcp);
    const int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    any.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool udpFree = ::bind(udp, reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0;
    ::close(udp);
    ::close(tcp);
    if (udpFree) return port;
  }
  return 0;
}

// Linux lists each thread of the process as one entry in this directory; the names that start with
// a dot are the directory links.
int threadCount() {
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(tasks))
    if (entry->d_name[0] != '.') ++count;
  ::closedir(tasks);
  return count;
}

LoopbackClient::LoopbackClient(int port, int receiveBuffer) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The receive buffer has to be set before connect, because the TCP window scale is agreed while
  // connecting.
  if (receiveBuffer > 0)
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  const sockaddr_in address = loopback(port);
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) close();
}

LoopbackClient::~LoopbackClient() { close(); }

bool LoopbackClient::send(const Bytes& bytes) {
  return bds::sendAll(fd_, bytes.data(), bytes.size());
}

// Gives exactly size bytes or nothing: if the stream ends or time runs out early, the bytes read
// so far are lost. The deadline covers the whole read, not each recv.
std::optional<Bytes> LoopbackClient::read(std::size_t size, double seconds) {
  const auto deadline = after(seconds);
  Bytes bytes(size);
  std::size_t have = 0;
  while (have < size) {
    if (!readableBefore(fd_, deadline)) return std::nullopt;
    const ssize_t n = ::recv(fd_, bytes.data() + have, size - have, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    have += static_cast<std::size_t>(n);
  }
  return bytes;
}

// What arrived is appended to into even when the result is false, which means the time ran out
// first.
bool LoopbackClient::readToEnd(Bytes& into, double seconds) {
  const auto deadline = after(seconds);
  std::uint8_t chunk[65536];
  for (;;) {
    if (!readableBefore(fd_, deadline)) return false;
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;  // closed or reset: the end either way
    into.insert(into.end(), chunk, chunk + n);
  }
}

bool LoopbackClient::readable(double seconds) { return readableBefore(fd_, after(seconds)); }

void LoopbackClient::abort() {
  if (fd_ < 0) return;
  // Lingering for 0 seconds makes close send a reset and drop unsent data, in place of the normal
  // end of stream.
  const linger reset{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  close();
}

void LoopbackClient::close() {
  if (fd_ >= 0) ::close(fd_);
  // The -1 lets the destructor run after an abort or a failed connect without closing twice.
  fd_ = -1;
}

StreamReader::StreamReader(int port) : client_(port) {
  thread_ = std::thread([this] {
    std::uint8_t chunk[65536];
    while (running_) {
      // The short wait lets the thread notice a stop within about 50 ms when no data comes.
      if (!readableBefore(client_.fd(), after(0.05))) continue;
      const ssize_t n = ::recv(client_.fd(), chunk, sizeof chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      std::lock_guard<std::mutex> lock(mutex_);
      bytes_.insert(bytes_.end(), chunk, chunk + n);
      // Raised only after the bytes are stored, so once waitFor(n) succeeds, bytes() holds at
      // least n of them.
      received_ += static_cast<std::size_t>(n);
    }
  });
}

StreamReader::~StreamReader() { stop(); }

bool StreamReader::waitFor(std::size_t size, double seconds) const {
  return waitUntil([&] { return received_.load() >= size; }, seconds);
}

// Ends the reading without draining the socket. A second call finds nothing to join, so the
// destructor can call it again.
void StreamReader::stop() {
  running_ = false;
  if (thread_.joinable()) thread_.join();
}

Bytes StreamReader::bytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}

UdpReceiver::UdpReceiver() {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = loopback(0);
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
    port_ = boundPort(fd_);
  const int buffer = 8 << 20;  // room for a test's burst of datagrams
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
}

UdpReceiver::~UdpReceiver() { ::close(fd_); }

std::optional<Bytes> UdpReceiver::receive(double seconds) {
  if (!readableBefore(fd_, after(seconds))) return std::nullopt;
  Bytes bytes(65536);
  const ssize_t n = ::recv(fd_, bytes.data(), bytes.size(), 0);
  if (n < 0) return std::nullopt;
  // An empty datagram gives an empty Bytes, which differs from the nullopt of a timeout.
  bytes.resize(static_cast<std::size_t>(n));
  return bytes;
}

// Writes a 16-byte header and then the payload, numbers low byte first: id 0x0102 becomes 02 01.
// The length comes from its own field, not from the payload, so a test can make the two disagree.
Bytes Record::encode() const {
  Bytes bytes;
  bytes.insert(bytes.end(), head, head + 2);
  bytes.insert(bytes.end(), reservedA, reservedA + 2);
  bytes.push_back(static_cast<std::uint8_t>(id & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(id >> 8));
  const auto length32 = static_cast<std::uint32_t>(length);
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(length32 >> (8 * i)));
  bytes.insert(bytes.end(), reservedB, reservedB + 4);
  bytes.insert(bytes.end(), tail, tail + 2);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

// Needs at least 16 bytes, which it does not check, and leaves the payload empty.
Record Record::decodeHeader(const Bytes& header) {
  Record r;
  std::memcpy(r.head, &header[0], 2);
  std::memcpy(r.reservedA, &header[2], 2);
  r.id = static_cast<std::uint16_t>(header[4] | header[5] << 8);
  // Put together unsigned, so that shifting into the top bit is well defined; FF FF FF FF then
  // becomes -1.
  std::uint32_t length = 0;
  for (int i = 0; i < 4; ++i) length |= static_cast<std::uint32_t>(header[6 + i]) << (8 * i);
  r.length = static_cast<std::int32_t>(length);
  std::memcpy(r.reservedB, &header[10], 4);
  std::memcpy(r.tail, &header[14], 2);
  return r;
}

Record request(std::uint16_t id, const Bytes& payload) {
  Record r;
  r.id = id;
  r.length = static_cast<std::int32_t>(payload.size());
  r.payload = payload;
  return r;
}

Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// An empty vector may give a null data pointer, so an empty frame gets the address of a static
// byte instead.
const std::uint8_t* bytesOf(const Bytes& frame) {
  static const std::uint8_t kNothing = 0;
  return frame.empty() ? &kNothing : frame.data();
}

// Frame 1 starts 131, 138, 145. The i >> 8 term shifts each block of 256 bytes by one, as i * 7
// alone would repeat and hide a misplaced block. Indexes 256 apart give the same bytes.
Bytes patternFrame(std::size_t index, std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>((index * 131 + i * 7 + (i >> 8)) & 0xFF);
  return bytes;
}

}  // namespace dstest
