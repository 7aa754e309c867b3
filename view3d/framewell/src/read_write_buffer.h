// The locked latest-value arrays behind the actor frame manager, one per actor and kind of data.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "commora/records.h"

namespace Framewell {

// Only "reset" versus anything else matters to callers: a buffer reads once it is not reset.
enum BufferState : std::uint32_t {
  kStateReset = 0,
  kStateReading = 1,
  kStateRead = 2,
  kStateWriting = 3,
  kStateWritten = 4,
};

// One array of elements with its capacity, the number held and a state. Its lock makes each
// buffer safe on its own (writes and resizes exclusive, reads shared); the manager takes it only
// inside its own lock.
template <typename T>
class BaseReadWriteBuffer {
 public:
  BaseReadWriteBuffer() = default;
  BaseReadWriteBuffer(const BaseReadWriteBuffer&) = delete;
  BaseReadWriteBuffer& operator=(const BaseReadWriteBuffer&) = delete;

  // A new array of count elements; its content counts as held but is not readable until the
  // state says so.
  void Resize(std::size_t count, std::uint32_t state) {
    std::unique_lock<std::shared_mutex> guard(m_lock);
    ReallocateLocked(count, state);
  }

  std::uint32_t GetState() const { return m_state.load(std::memory_order_relaxed); }
  void SetState(std::uint32_t state) { m_state.store(state, std::memory_order_relaxed); }
  std::size_t Capacity() const { return m_capacity; }

  // Stores up to the capacity's number of elements.
  void Write(const T* data, std::size_t count) {
    std::unique_lock<std::shared_mutex> guard(m_lock);
    WriteLocked(data, count);
  }

  // Copies the held elements to destination (which must have room for them) and sets count to
  // their number; a null destination only sets count.
  void Read(T* destination, std::uint64_t& count) {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    ReadLocked(destination, count);
  }

  // As Read, but copies only when the held elements fit in room; false when they do not.
  bool ReadBounded(T* destination, std::uint64_t room, std::uint64_t& count) {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    if (destination != nullptr && m_size > room) {
      count = m_size;
      return false;
    }
    ReadLocked(destination, count);
    return true;
  }

 protected:
  void ReallocateLocked(std::size_t count, std::uint32_t state) {
    m_data.reset(count > 0 ? new T[count]() : nullptr);
    m_capacity = count;
    m_size = count;
    SetState(state);
  }

  void WriteLocked(const T* data, std::size_t count) {
    SetState(kStateWriting);
    const std::size_t copied = std::min(count, m_capacity);
    if (copied > 0) std::memcpy(m_data.get(), data, copied * sizeof(T));
    m_size = copied;
    SetState(kStateWritten);
  }

  void ReadLocked(T* destination, std::uint64_t& count) {
    SetState(kStateReading);
    count = m_size;
    if (destination == nullptr) return;
    if (m_size > 0) std::memcpy(destination, m_data.get(), m_size * sizeof(T));
    SetState(kStateRead);
  }

  std::shared_mutex m_lock;  // guards the array, capacity and size
  std::unique_ptr<T[]> m_data;
  std::size_t m_capacity = 0;
  std::size_t m_size = 0;
  // Written only under the manager's lock; atomic so that shared readers of one buffer never race.
  std::atomic<std::uint32_t> m_state{kStateReset};
};

// A motion frame with the 8-byte format attribute that travels beside it.
class BaseFrame : public BaseReadWriteBuffer<float> {
 public:
  BaseFrame() { ResetAttribute(); }

  // Grows the array (discarding what it held) when the frame is larger; with a null attribute
  // stores nothing more, else the attribute and the values.
  void WriteWithAttribute(const float* data, std::size_t count, const void* attribute) {
    std::unique_lock<std::shared_mutex> guard(m_lock);
    if (count > m_capacity) {
      ReallocateLocked(count, kStateReset);
      ResetAttribute();
    }
    if (attribute == nullptr) return;
    std::memcpy(&m_attribute, attribute, sizeof m_attribute);
    WriteLocked(data, count);
  }

  // With a null attribute-out pointer nothing is read and count is left alone.
  void ReadWithAttribute(float* destination, std::uint64_t& count, void* attribute) {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    if (attribute == nullptr) return;
    std::memcpy(attribute, &m_attribute, sizeof m_attribute);
    ReadLocked(destination, count);
  }

  // The bounded form: the attribute is copied when asked for, the values when they fit.
  bool ReadBoundedWithAttribute(float* destination, std::uint64_t room, std::uint64_t& count,
                                void* attribute) {
    if (attribute != nullptr) {
      std::shared_lock<std::shared_mutex> guard(m_lock);
      std::memcpy(attribute, &m_attribute, sizeof m_attribute);
    }
    return ReadBounded(destination, room, count);
  }

 private:
  // A new frame buffer, and every grown one, starts with rotation order 2 and displacement on.
  void ResetAttribute() {
    m_attribute = Commora::FrameFormatAttribute();
    m_attribute.rotationOrder = 2;
    m_attribute.withDisplacement = 1;
  }

  Commora::FrameFormatAttribute m_attribute;
};

// The three values of an actor's centre of mass.
class BaseGravity : public BaseReadWriteBuffer<float> {
 public:
  static constexpr std::size_t kValues = 3;

  void WritePoint(const Commora::BVH_POSITION& point) {
    const float values[kValues] = {point.x, point.y, point.z};
    Write(values, kValues);
  }
};

// Indices of the highlighted joints; the list grows with the largest one written.
class BaseLightenJoint : public BaseReadWriteBuffer<int> {
 public:
  void WriteGrowing(const int* joints, std::size_t count) {
    std::unique_lock<std::shared_mutex> guard(m_lock);
    if (count > m_capacity) ReallocateLocked(count, kStateReset);
    WriteLocked(joints, count);
  }
};

// Stick-contact records; the capacity set by the first write never changes.
class BaseStickContack : public BaseReadWriteBuffer<Commora::BVH_STICKCONTACT> {};

// The holder of one actor's buffer of one kind: empty until the first write creates the buffer.
template <typename Buffer>
class FrameQueue {
 public:
  Buffer* buffer() { return m_buffer.get(); }

  // The buffer, created on the first call with room for firstCount elements and nothing readable.
  Buffer& bufferFor(std::size_t firstCount) {
    if (!m_buffer) {
      m_buffer = std::make_unique<Buffer>();
      m_buffer->Resize(firstCount, kStateReset);
    }
    return *m_buffer;
  }

 private:
  std::unique_ptr<Buffer> m_buffer;
};

}  // namespace Framewell
