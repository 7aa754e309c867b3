/*
 * Passes shared frame copies from pushing threads to a single taker, under one mutex and with a
 * condition variable for the sleeping side. A push appends at the back, while take empties the
 * whole queue in one go, so the taker locks once per batch and not once per frame. Closing
 * discards what still waits.
 */
#include "pipes/frame_queue.h"

namespace bds {

Frame makeFrame(const void* bytes, std::size_t size) {
  const auto* first = static_cast<const std::uint8_t*>(bytes);
  return std::make_shared<const std::vector<std::uint8_t>>(first, first + size);
}

bool FrameQueue::push(Frame frame) {
  bool wasEmpty = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wasEmpty = frames_.empty();
    if (!append(std::move(frame))) return false;
  }
  // The taker waits only on an empty (or held) queue: frames added to others need no wake-up.
  if (wasEmpty) ready_.notify_one();
  return true;
}

bool FrameQueue::push(const std::vector<Frame>& frames) {
  bool wasEmpty = false;
  bool all = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wasEmpty = frames_.empty();
    for (const Frame& frame : frames)
      if (!append(frame)) {
        all = false;
        break;
      }
  }
  // Needed even when a frame was turned away, since those before it stay queued.
  if (wasEmpty) ready_.notify_one();
  return all;
}

bool FrameQueue::append(Frame frame) {
  if (!open_) return false;
  const std::size_t size = frame->size();
  if (!frames_.empty()) {
    if (limits_.frames != 0 && frames_.size() >= limits_.frames) return false;
    // With a limit of 4194304 bytes and 4000000 queued, a frame of 200000 is refused.
    if (limits_.bytes != 0 && bytes_ + size > limits_.bytes) return false;
  }
  frames_.push_back(std::move(frame));
  bytes_ += size;
  return true;
}

bool FrameQueue::take(std::vector<Frame>& out) {
  out.clear();
  std::unique_lock<std::mutex> lock(mutex_);
  ready_.wait(lock, [this] { return !open_ || interrupted_ || (!held_ && !frames_.empty()); });
  if (!open_) return false;
  interrupted_ = false;
  // Reached while held only through an interrupt: the taker gets true with an empty batch and must
  // cope with that.
  if (held_) return true;
  out.assign(std::make_move_iterator(frames_.begin()), std::make_move_iterator(frames_.end()));
  frames_.clear();
  bytes_ = 0;
  return true;
}

void FrameQueue::interrupt() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    interrupted_ = true;
  }
  ready_.notify_all();
}

void FrameQueue::open() {
  std::lock_guard<std::mutex> lock(mutex_);
  frames_.clear();
  bytes_ = 0;
  interrupted_ = false;
  open_ = true;
}

void FrameQueue::close() {
  // Declared outside the locked block, so that frames whose last reference is here are freed after
  // the mutex is released.
  std::deque<Frame> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(frames_);
    bytes_ = 0;
    open_ = false;
  }
  ready_.notify_all();
}

void FrameQueue::hold(bool held) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = held;
  }
  ready_.notify_all();
}

std::size_t FrameQueue::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_.size();
}

}  // namespace bds
