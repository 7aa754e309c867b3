// Plain loopback sockets that speak to the pipes from outside, as any client program would.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace dstest {

using Bytes = std::vector<std::uint8_t>;

// Generous: waits end as soon as their condition holds; this only bounds a failing test.
constexpr double kPatience = 20.0;

// Polls the condition until it holds or seconds pass; true when it held.
bool waitUntil(const std::function<bool()>& condition, double seconds = kPatience);

// A port on which nothing listens right now (TCP and UDP), found by the system.
int freePort();

// Threads of this process (entries of /proc/self/task).
int threadCount();

// A TCP connection to 127.0.0.1.
class LoopbackClient {
 public:
  // Connects at once; receiveBuffer > 0 sets a small receive buffer first (a reader that falls
  // behind quickly).
  explicit LoopbackClient(int port, int receiveBuffer = 0);
  ~LoopbackClient();
  LoopbackClient(const LoopbackClient&) = delete;
  LoopbackClient& operator=(const LoopbackClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool send(const Bytes& bytes);
  // Reads exactly size bytes; nothing when the connection ends or the time-out passes first.
  std::optional<Bytes> read(std::size_t size, double seconds = kPatience);
  // Reads whatever arrives until the peer closes (true) or the time-out passes (false).
  bool readToEnd(Bytes& into, double seconds = kPatience);
  // Whether bytes arrive within the time-out (a short one is a cadence, never a verdict).
  bool readable(double seconds);
  // Closes at once with a reset, as a program that dies does.
  void abort();
  void close();
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Reads a TCP connection on a thread of its own, keeping every byte.
class StreamReader {
 public:
  explicit StreamReader(int port);
  ~StreamReader();
  std::size_t received() const { return received_.load(); }
  // Waits until at least size bytes have arrived.
  bool waitFor(std::size_t size, double seconds = kPatience) const;
  // Stops reading; then bytes() is stable.
  void stop();
  Bytes bytes() const;
  LoopbackClient& client() { return client_; }

 private:
  LoopbackClient client_;
  std::atomic<bool> running_{true};
  std::atomic<std::size_t> received_{0};
  mutable std::mutex mutex_;  // guards bytes_
  Bytes bytes_;
  std::thread thread_;
};

// A datagram socket on 127.0.0.1 at a port of the system's choice.
class UdpReceiver {
 public:
  UdpReceiver();
  ~UdpReceiver();
  int port() const { return port_; }
  // The next datagram; nothing when none arrives within the time-out.
  std::optional<Bytes> receive(double seconds = kPatience);

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A command record written from its table: marks, reserved bytes, id, length, payload.
struct Record {
  std::uint8_t head[2] = {0xFF, 0xAA};
  std::uint8_t reservedA[2] = {0x11, 0x22};
  std::uint16_t id = 0;
  std::int32_t length = 0;
  std::uint8_t reservedB[4] = {0x33, 0x44, 0x55, 0x66};
  std::uint8_t tail[2] = {0xFF, 0xBB};
  Bytes payload;

  Bytes encode() const;
  // Parses a 16-byte header (the payload is left empty).
  static Record decodeHeader(const Bytes& header);
};

// A request with this id and payload, its length field set to the payload's size.
Record request(std::uint16_t id, const Bytes& payload);
Bytes textBytes(const std::string& text);

// The frame's bytes, never null: an empty vector has no data pointer, and the pipes take a null
// pointer for no frame at all.
const std::uint8_t* bytesOf(const Bytes& frame);

// Frames of the given sizes whose bytes depend on their index and position.
Bytes patternFrame(std::size_t index, std::size_t size);

}  // namespace dstest
