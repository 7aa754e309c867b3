// Frames on their way out: the host's copy of each frame, and the first-in first-out queue that
// carries them from one thread to the next (host -> pipe -> each client).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace bds {

// One frame as the host gave it, copied once; the pipe's queue and every client's queue share
// the copy, which is freed when the last of them has sent it.
using Frame = std::shared_ptr<const std::vector<std::uint8_t>>;
Frame makeFrame(const void* bytes, std::size_t size);

// How much a queue may hold; 0 leaves that measure unbounded.
struct QueueLimits {
  std::size_t frames = 0;
  std::size_t bytes = 0;
};

// Pushed from any thread, taken by one thread that sleeps until there is work. Starts closed.
class FrameQueue {
 public:
  explicit FrameQueue(QueueLimits limits = {}) : limits_(limits) {}

  // Appends the frame. False, and nothing queued, when the queue is closed or the frame would
  // take it over its limits (an empty queue takes one frame of any size).
  bool push(Frame frame);
  // Appends the frames in order, as push does each; false when one of them is turned away.
  bool push(const std::vector<Frame>& frames);
  // Waits until frames are queued, the queue is interrupted or closed, then moves every queued
  // frame into out (cleared first), oldest first. False once the queue is closed.
  bool take(std::vector<Frame>& out);
  // Wakes the taker once, with or without frames.
  void interrupt();
  // Empties the queue and lets frames in.
  void open();
  // Empties the queue, turns frames away and wakes the taker for good.
  void close();
  // While held, take keeps frames queued (still returning on close or interrupt). A hook that
  // lets tests and diagnostics pile frames up deterministically.
  void hold(bool held);
  std::size_t size() const;

 private:
  // With mutex_ held.
  bool append(Frame frame);

  const QueueLimits limits_;
  // Guards everything below; ready_ is signalled on every change the taker waits for.
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Frame> frames_;
  std::size_t bytes_ = 0;
  bool open_ = false;
  bool interrupted_ = false;
  bool held_ = false;
};

}  // namespace bds
