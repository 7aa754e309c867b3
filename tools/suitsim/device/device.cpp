/*
 * Runs the hub logic on a thread of its own, between a transport and a clock. Each round advances
 * the logic to the clock's time, copies part of its pending output under the mutex, writes it
 * unlocked, then sleeps in poll and hands whatever it reads back to the logic. Other threads reach
 * the logic only under that mutex and wait on the condition variable for progress. Setting done_
 * is the thread's last step, and stop() and join() wait for it.
 */
#include "suitsim/device/device.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

namespace suitsim {
namespace {

constexpr int kAwayPollMs = 50;      // how often a device without a host looks for one
constexpr int kLongestWaitMs = 100;  // how often it looks at its host while idle
// Bounds one write, so the loop gets back to the clock and the host's bytes between chunks of a
// long backlog.
constexpr std::size_t kWriteChunk = 16384;

}  // namespace

Device::Device(const DeviceOptions& options, std::shared_ptr<const Recording> recording,
               std::unique_ptr<Transport> transport, std::shared_ptr<DeviceClock> clock)
    : transport_(std::move(transport)),
      clock_(std::move(clock)),
      path_(transport_->name()),
      logic_(options, std::move(recording)) {
  // Non-blocking, so that a write to a full pipe fails at once instead of holding up stop().
  if (::pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0)
    throw Error("cannot make the device's wake pipe");
  thread_ = std::thread([this] { run(); });
}

Device::~Device() {
  stop();
  // done_ is set while the thread still holds the mutex, so only this join proves that it has
  // finished with the members and the pipe.
  thread_.join();
  ::close(wake_[0]);
  ::close(wake_[1]);
}

void Device::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  // The byte is not read back: the pipe stays readable, and later polls return at once until the
  // loop sees stopping_.
  const char byte = 1;
  if (::write(wake_[1], &byte, 1) < 0) {
    // The pipe is full: the thread has wake-ups enough waiting.
  }
  join();
}

void Device::join() const {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return done_; });
}

DeviceStatus Device::status() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return logic_.status();
}

// The condition runs with the mutex held, so it must not call back into the device. It is checked
// again after a write, a read or the thread's end, and once more at the timeout.
bool Device::waitFor(const std::function<bool(const DeviceStatus&)>& condition,
                     double timeoutSeconds) const {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  while (!condition(logic_.status())) {
    if (changed_.wait_until(lock, until) == std::cv_status::timeout)
      return condition(logic_.status());
  }
  return true;
}

void Device::setSilent(bool silent) {
  std::lock_guard<std::mutex> lock(mutex_);
  logic_.setSilent(silent);
}

void Device::addFault(const FaultRule& rule) {
  std::lock_guard<std::mutex> lock(mutex_);
  logic_.addFault(rule);
}

void Device::waitForWake(int milliseconds) const {
  pollfd p{wake_[0], POLLIN, 0};
  ::poll(&p, 1, milliseconds);
}

void Device::run() {
  std::vector<std::uint8_t> incoming(8192), outgoing;
  bool present = false;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) break;
    }
    // No host: wait, neither spinning nor streaming.
    if (!transport_->hostPresent()) {
      if (present) {
        std::lock_guard<std::mutex> lock(mutex_);
        logic_.hostLeft();
      }
      present = false;
      waitForWake(kAwayPollMs);
      continue;
    }
    if (!present) {
      transport_->hostArrived();
      std::lock_guard<std::mutex> lock(mutex_);
      logic_.hostArrived(clock_->now());
      present = true;
    }

    double untilDue;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const double now = clock_->now();
      logic_.advance(now);
      // Copied so that the write needs no mutex. The logic keeps the bytes until consumeOutput()
      // says how many went out: 20000 pending bytes go as 16384, then 3616.
      outgoing.assign(logic_.pendingData(),
                      logic_.pendingData() + std::min(logic_.pendingSize(), kWriteChunk));
      untilDue = logic_.nextDue() - now;
    }
    bool full = false;
    if (!outgoing.empty()) {
      const long written = transport_->write(outgoing.data(), outgoing.size());
      if (written < 0 && transport_->endsWithHost()) break;
      // A failed write counts as full too, -1 being less than any size, so the loop polls for room
      // before it tries again.
      full = written < static_cast<long>(outgoing.size());
      if (written > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        logic_.consumeOutput(static_cast<std::size_t>(written));
        changed_.notify_all();
      }
    }

    // Sleep until the next instant falls due, bytes arrive, the host can take more, or stop().
    const int timeout = std::clamp(clock_->realWaitMs(untilDue), 0, kLongestWaitMs);
    pollfd fds[3] = {{wake_[0], POLLIN, 0}, {transport_->readFd(), POLLIN, 0}, {-1, 0, 0}};
    if (full) {
      if (transport_->writeFd() == transport_->readFd())
        fds[1].events |= POLLOUT;
      else
        fds[2] = {transport_->writeFd(), POLLOUT, 0};
    }
    // With more to write and room for it, only look whether bytes came in.
    const int waitMs = outgoing.empty() ? timeout : full ? kLongestWaitMs : 0;
    ::poll(fds, 3, waitMs);
    // A hang-up or error also leads to a read, whose result can then end the loop; a wake-up, a
    // timeout or mere room to write starts the next round.
    if (!(fds[1].revents & (POLLIN | POLLHUP | POLLERR))) continue;

    const long n = transport_->read(incoming.data(), incoming.size());
    if (n < 0 && transport_->endsWithHost()) break;
    if (n > 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      logic_.receive(incoming.data(), static_cast<std::size_t>(n), clock_->now());
      changed_.notify_all();
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  done_ = true;
  changed_.notify_all();
}

}  // namespace suitsim

namespace suitsim {

// Picked up by the device thread within its longest wait.
void Device::announce(const std::vector<std::uint8_t>& frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  logic_.announce(frame);
}

}  // namespace suitsim
