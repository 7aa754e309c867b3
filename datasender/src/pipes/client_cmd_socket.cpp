#include "pipes/client_cmd_socket.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <system_error>
#include <vector>

#include "pipes/command_callback.h"
#include "pipes/command_record.h"

namespace bds {
namespace {

// The reply length a callback's answer stands for: its length field when it answered within the
// record, else 0.
std::int32_t replyLength(const CommandCallback& callback, void* connection, std::uint8_t* record) {
  if (callback.function == nullptr || !recordMarksRight(record)) return 0;
  bool answered = false;
  try {
    answered = callback.function(callback.user, connection, record);
  } catch (...) {
    answered = false;  // an exception never leaves the connection's thread
  }
  if (!answered) return 0;
  const std::int32_t length = recordLength(record);
  return length >= 0 && length <= kMaxRecordPayload ? length : 0;
}

}  // namespace

ClientCmdSocket::ClientCmdSocket(int fd, std::function<void()> ended, IdleRule idle)
    : socket_(fd), endedCallback_(std::move(ended)), idle_(std::move(idle)), lastActivity_(now()) {
  // The time-out lets a waiting receive look at the running flag now and then.
  const timeval timeout{1, 0};
  ::setsockopt(socket_.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
}

ClientCmdSocket::~ClientCmdSocket() {
  stop();
  socket_.close();
}

bool ClientCmdSocket::start() {
  if (thread_.joinable()) {
    running_ = false;
    thread_.join();
  }
  running_ = true;
  try {
    thread_ = std::thread(&ClientCmdSocket::run, this);
  } catch (const std::system_error&) {
    running_ = false;
    return false;
  }
  return true;
}

void ClientCmdSocket::stop() {
  running_ = false;
  socket_.shutdown();
  if (thread_.joinable()) thread_.join();
}

std::chrono::steady_clock::time_point ClientCmdSocket::now() const {
  return idle_.clock ? idle_.clock() : std::chrono::steady_clock::now();
}

bool ClientCmdSocket::receiveExactly(std::uint8_t* buffer, std::size_t size) {
  std::size_t have = 0;
  while (have < size) {
    if (!running_) return false;
    std::size_t got = 0;
    switch (receiveSome(socket_.get(), buffer + have, size - have, got)) {
      case Received::kData:
        have += got;
        lastActivity_ = now();
        if (idle_.received) idle_.received->fetch_add(got);
        break;
      case Received::kRetry:
        if (now() - lastActivity_ > idle_.limit) return false;
        break;
      case Received::kClosed:
      case Received::kBroken:
        return false;
    }
  }
  return true;
}

void ClientCmdSocket::run() {
  // The record the callback sees and the reply is sent from: header and the largest payload.
  std::vector<std::uint8_t> record(kRecordHeaderSize + kMaxRecordPayload);
  for (;;) {
    if (!receiveExactly(record.data(), kRecordHeaderSize)) break;
    const std::int32_t length = recordLength(record.data());
    if (length < 0 || length > kMaxRecordPayload) break;  // dropped without a reply
    if (!receiveExactly(record.data() + kRecordHeaderSize, static_cast<std::size_t>(length))) break;
    const std::int32_t reply = replyLength(commandCallback(), this, record.data());
    setRecordLength(record.data(), reply);
    // A failed send is noticed by the next receive.
    sendAll(socket_.get(), record.data(), kRecordHeaderSize + static_cast<std::size_t>(reply));
    // The time the callback took is no idleness of the peer's.
    lastActivity_ = now();
  }
  if (running_) {
    ended_ = true;
    endedCallback_();
  }
}

}  // namespace bds
