/*
 * Connects to a port of this machine and either prints a line per data frame or sends one command
 * and prints its reply. watch opens the Connection and hands it to watchFrames or sendCommand.
 * Both read in waits of at most 200 ms, so that they notice stop soon even when nothing arrives.
 * The stream has no message borders of its own: FrameCutter finds the frames in it, and
 * sendCommand collects bytes until the length in the reply's header is met.
 */
#include "datasender_loopback/watch.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "datasender_loopback/frame_cutter.h"
#include "net/socket_fd.h"

namespace loopback {
namespace {

// Owns one socket, closed by the destructor. fd_ is -1 when there is no connection, and copying is
// ruled out because two owners would close the same descriptor.
class Connection {
 public:
  explicit Connection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      // Kept before close, which may change errno; error() turns it into text later.
      error_ = errno;
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~Connection() {
    if (fd_ >= 0) ::close(fd_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool open() const { return fd_ >= 0; }
  const char* error() const { return std::strerror(error_); }

  // Bytes that arrived within milliseconds: a count, 0 when the peer closed, -1 for none yet.
  long receive(std::uint8_t* buffer, std::size_t size, int milliseconds) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, milliseconds);
    // A timeout (0) and a failed or interrupted poll (-1) both count as nothing yet, and the
    // caller's loop decides whether to go on.
    if (ready <= 0) return -1;
    const ssize_t got = ::recv(fd_, buffer, size, 0);
    // Only an interrupted read is worth another try; other errors are reported like a closed
    // connection.
    if (got < 0) return errno == EINTR ? -1 : 0;
    return got;
  }

  bool sendAll(const std::vector<std::uint8_t>& bytes) {
    return bds::sendAll(fd_, bytes.data(), bytes.size());
  }

 private:
  int fd_ = -1;
  int error_ = 0;
};

int watchFrames(Connection& connection, const WatchOptions& options, const std::atomic<bool>& stop,
                std::FILE* out) {
  FrameCutter cutter;
  long count = 0;
  std::vector<std::uint8_t> buffer(1 << 16);
  while (!stop && (options.frames == 0 || count < options.frames)) {
    const long got = connection.receive(buffer.data(), buffer.size(), 200);
    if (got < 0) continue;
    if (got == 0) {
      std::fprintf(out, "the server closed the connection after %ld frames\n", count);
      return 0;
    }
    cutter.feed(buffer.data(), static_cast<std::size_t>(got), [&](const FrameInfo& frame) {
      // One chunk can complete several frames. With frames = 3 and two printed, a chunk that
      // completes two more prints the first and drops the second.
      if (options.frames != 0 && count >= options.frames) return;
      std::fprintf(out, "%s\n", describeFrame(frame).c_str());
      ++count;
    });
    std::fflush(out);
  }
  if (cutter.skippedBytes() > 0)
    std::fprintf(out, "%zu bytes began no frame and were passed over\n", cutter.skippedBytes());
  return 0;
}

// Builds a 16-byte header followed by the payload. The id goes to bytes 4 and 5 and the length to
// bytes 6 to 9, low byte first: id 258 becomes 02 01, and a payload of 300 bytes becomes 2C 01 00
// 00.
std::vector<std::uint8_t> commandRecord(std::uint16_t id, const std::string& payload) {
  const auto length = static_cast<std::uint32_t>(payload.size());
  std::vector<std::uint8_t> record = {0xFF,
                                      0xAA,
                                      0,
                                      0,
                                      static_cast<std::uint8_t>(id & 0xFF),
                                      static_cast<std::uint8_t>(id >> 8),
                                      static_cast<std::uint8_t>(length),
                                      static_cast<std::uint8_t>(length >> 8),
                                      static_cast<std::uint8_t>(length >> 16),
                                      static_cast<std::uint8_t>(length >> 24),
                                      0,
                                      0,
                                      0,
                                      0,
                                      0xFF,
                                      0xBB};
  record.insert(record.end(), payload.begin(), payload.end());
  return record;
}

// The payload as text when it is printable, else as hexadecimal bytes.
std::string shown(const std::vector<std::uint8_t>& payload) {
  bool text = true;
  // An empty payload never clears text, so it is shown as a pair of quotes.
  for (const std::uint8_t b : payload) text = text && (std::isprint(b) || b == '\n' || b == '\t');
  if (text) return "\"" + std::string(payload.begin(), payload.end()) + "\"";
  std::string hex;
  // Two digits, a space and the closing zero fill the four characters exactly.
  char digits[4];
  for (const std::uint8_t b : payload) {
    std::snprintf(digits, sizeof digits, "%02x ", b);
    hex += digits;
  }
  if (!hex.empty()) hex.pop_back();
  return hex;
}

int sendCommand(Connection& connection, const WatchOptions& options, const std::atomic<bool>& stop,
                std::FILE* out) {
  if (options.payload.size() > 100000) {
    std::fprintf(out, "a payload holds at most 100000 bytes\n");
    return 1;
  }
  if (!connection.sendAll(commandRecord(options.commandId, options.payload))) {
    std::fprintf(out, "the command could not be sent\n");
    return 1;
  }
  // The reply: a 16-byte header, then as many payload bytes as its length says.
  std::vector<std::uint8_t> reply;
  // Starts as the header's size and grows once the header is in: a length of 5 makes it 21. A
  // length of 0 leaves it at 16, which ends the loop.
  std::size_t expected = 16;
  // One limit for the whole reply; bytes that trickle in do not extend it.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(options.replySeconds));
  std::uint8_t buffer[4096];
  while (reply.size() < expected) {
    if (stop || std::chrono::steady_clock::now() > deadline) {
      std::fprintf(out, "no reply\n");
      return 1;
    }
    const long got = connection.receive(buffer, sizeof buffer, 200);
    if (got < 0) continue;
    if (got == 0) {
      std::fprintf(out, "the server closed the connection without a whole reply\n");
      return 1;
    }
    reply.insert(reply.end(), buffer, buffer + got);
    if (expected == 16 && reply.size() >= 16) {
      std::int32_t length = 0;
      // Copied rather than read through a pointer, because offset 6 is not aligned for a 32-bit
      // integer.
      std::memcpy(&length, reply.data() + 6, 4);
      expected = 16 + static_cast<std::size_t>(length < 0 ? 0 : length);
    }
  }
  const unsigned id = reply[4] | reply[5] << 8;
  // Cut at expected, since the last read may have brought bytes beyond this reply.
  const std::vector<std::uint8_t> payload(reply.begin() + 16,
                                          reply.begin() + static_cast<long>(expected));
  std::fprintf(out, "reply to command %u: %zu bytes %s\n", id, payload.size(),
               shown(payload).c_str());
  return 0;
}

}  // namespace

int watch(const WatchOptions& options, const std::atomic<bool>& stop, std::FILE* out) {
  Connection connection(options.port);
  if (!connection.open()) {
    std::fprintf(out, "cannot connect to 127.0.0.1:%d: %s\n", options.port, connection.error());
    return 1;
  }
  return options.command ? sendCommand(connection, options, stop, out)
                         : watchFrames(connection, options, stop, out);
}

}  // namespace loopback
