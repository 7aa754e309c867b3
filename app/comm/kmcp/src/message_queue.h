// The received side of a link: one contiguous byte queue that frames are split in, in place, and
// a ring of message records that point into it. Nothing is copied per message; popping a message
// discards its frame and every byte in front of it (noise, skipped candidates).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kmcp {

struct MessageRecord {
  std::uint32_t id;
  std::uint64_t offset;       // of the frame in the byte queue's data
  std::uint64_t previousEnd;  // offset + length of the record queued before it; 0 after a drain
  std::uint64_t length;
};

class MessageQueue {
 public:
  static constexpr std::size_t kByteGranule = 1024;
  static constexpr std::size_t kRingStep = 256;

  MessageQueue() = default;
  MessageQueue(MessageQueue&&) noexcept = default;
  MessageQueue& operator=(MessageQueue&&) noexcept = default;
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  // Appends bytes (dropped when the queue cannot grow) and splits what is queued; true when at
  // least one new message was queued.
  bool Push(const std::uint8_t* bytes, std::size_t length);

  std::size_t MessageCount() const { return queued_; }
  // The oldest message, or null; its frame stays valid until the next push or pop.
  const MessageRecord* Front() const;
  const std::uint8_t* FrameOf(const MessageRecord& record) const {
    return data_.get() + record.offset;
  }
  bool Pop();

  std::size_t RingCapacity() const { return ringCapacity_; }
  std::size_t BytesHeld() const { return count_; }

 private:
  void Compact();
  bool Append(const std::uint8_t* bytes, std::size_t length);
  bool Split();
  bool Queue(const MessageRecord& record);
  bool GrowRing();

  // Byte queue: data_[start_, start_ + count_) is unconsumed; scan_ (relative to start_) is the
  // next position the splitter examines; end_ is where the next byte goes.
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t capacity_ = 0;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  std::size_t scan_ = 0;
  std::size_t count_ = 0;

  // Record ring, in queue order from read_.
  std::unique_ptr<MessageRecord[]> ring_;
  std::size_t ringCapacity_ = 0;
  std::size_t write_ = 0;
  std::size_t read_ = 0;
  std::size_t queued_ = 0;
  std::uint64_t lastEnd_ = 0;  // offset + length of the last record queued
};

}  // namespace kmcp
