#include "message_queue.h"

#include <cstring>
#include <new>

#include "kmcp/crc8.h"
#include "kmcp/frame.h"

namespace kmcp {
namespace {

// The splitter never looks at fewer than this many bytes: enough for every type's length field.
constexpr std::size_t kLookAhead = 9;

bool IsIntactFrame(const std::uint8_t* frame, std::size_t length) {
  if (length < 8 || frame[length - 1] != kEndByte) return false;
  if (Crc8(frame, frame + length - 2) != frame[length - 2]) return false;
  return frame[kTypeOffset] != kMotionFrame || IsSensorId(frame[kSourceOffset]);
}

}  // namespace

bool MessageQueue::Push(const std::uint8_t* bytes, std::size_t length) {
  Compact();
  if (length > 0) Append(bytes, length);
  const bool queued = Split();
  if (queued_ == 0) {
    // With no message queued, the bytes the splitter has passed cannot start a frame any more:
    // they go, so that a link that sends only noise does not grow the queue.
    start_ += scan_;
    count_ -= scan_;
    scan_ = 0;
  }
  return queued;
}

const MessageRecord* MessageQueue::Front() const { return queued_ ? &ring_[read_] : nullptr; }

// Moves the unconsumed bytes to the front of the buffer.
void MessageQueue::Compact() {
  if (start_ == 0) return;
  for (std::size_t i = 0, at = read_; i < queued_; ++i, at = (at + 1) % ringCapacity_) {
    ring_[at].offset -= start_;
    if (ring_[at].previousEnd >= start_) ring_[at].previousEnd -= start_;
  }
  if (queued_) lastEnd_ -= start_;
  std::memmove(data_.get(), data_.get() + start_, count_);
  start_ = 0;
  end_ = count_;
}

bool MessageQueue::Append(const std::uint8_t* bytes, std::size_t length) {
  if (!data_ || capacity_ - end_ < length) {
    const std::size_t newCapacity = data_ ? ((count_ + start_ + length) / capacity_ + 1) * capacity_
                                          : (length / kByteGranule + 1) * kByteGranule;
    std::unique_ptr<std::uint8_t[]> grown(new (std::nothrow) std::uint8_t[newCapacity]);
    if (!grown) return false;
    if (end_) std::memcpy(grown.get(), data_.get(), end_);
    data_ = std::move(grown);
    capacity_ = newCapacity;
  }
  std::memcpy(data_.get() + end_, bytes, length);
  end_ += length;
  count_ += length;
  return true;
}

// Finds the frames among the bytes not yet examined. A candidate whose bytes have not all arrived
// is passed over; when nothing was found after it, the scan goes back to the first such candidate
// behind the last frame queued, so that the next push examines it again with more bytes. Never
// further back: the frames queued before it must not be found twice.
bool MessageQueue::Split() {
  bool queuedAny = false;
  bool waiting = false;  // an incomplete candidate lies behind the last frame queued
  std::size_t firstWaiting = 0;
  while (count_ - scan_ >= kLookAhead) {
    const std::uint8_t* at = data_.get() + start_ + scan_;
    if (at[0] != kStartByte || !IsReceivedFrameType(at[kTypeOffset])) {
      ++scan_;
      continue;
    }
    const std::size_t length = ReceivedFrameLength(at);
    if (length > count_ - scan_) {
      if (!waiting) firstWaiting = scan_;
      waiting = true;
      scan_ += 2;
      continue;
    }
    if (!IsIntactFrame(at, length)) {
      scan_ += 2;
      continue;
    }
    const MessageRecord record{MessageId(at, length), start_ + scan_, queued_ ? lastEnd_ : 0,
                               length};
    if (!Queue(record)) break;  // out of memory: the frame is found again by the next push
    queuedAny = true;
    waiting = false;
    scan_ += length;
  }
  if (waiting) scan_ = firstWaiting;
  return queuedAny;
}

bool MessageQueue::Queue(const MessageRecord& record) {
  if (queued_ == ringCapacity_ && !GrowRing()) return false;
  ring_[write_] = record;
  write_ = (write_ + 1) % ringCapacity_;
  ++queued_;
  lastEnd_ = record.offset + record.length;
  return true;
}

bool MessageQueue::GrowRing() {
  const std::size_t capacity = ringCapacity_ + kRingStep;
  std::unique_ptr<MessageRecord[]> grown(new (std::nothrow) MessageRecord[capacity]);
  if (!grown) return false;
  for (std::size_t i = 0; i < queued_; ++i) grown[i] = ring_[(read_ + i) % ringCapacity_];
  ring_ = std::move(grown);
  read_ = 0;
  write_ = queued_;
  ringCapacity_ = capacity;
  return true;
}

bool MessageQueue::Pop() {
  if (queued_ == 0) return false;
  const MessageRecord& record = ring_[read_];
  const std::size_t consumed = record.offset + record.length - record.previousEnd;
  if (consumed < count_) {
    start_ += consumed;
    count_ -= consumed;
    scan_ = scan_ > consumed ? scan_ - consumed : 0;
  } else {
    start_ = end_ = scan_ = count_ = 0;
  }
  read_ = (read_ + 1) % ringCapacity_;
  if (--queued_ == 0) {
    read_ = write_ = 0;
    std::memmove(data_.get(), data_.get() + start_, count_);
    start_ = 0;
    end_ = count_;
  }
  return true;
}

}  // namespace kmcp
