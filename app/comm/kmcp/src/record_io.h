// Bounded reading of a frame and writing (or measuring) of a record, shared by the decoders.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kmcp {

// A received frame whose bytes past its data (the CRC and end byte, and anything a lying length
// field points at) read as 0: decoders never read outside the frame.
class FrameView {
 public:
  FrameView(const std::uint8_t* frame, std::size_t length) : frame_(frame), length_(length) {}

  const std::uint8_t* bytes() const { return frame_; }
  std::size_t length() const { return length_; }
  // Bytes before the CRC.
  std::size_t dataEnd() const { return length_ >= 2 ? length_ - 2 : 0; }

  std::uint8_t u8(std::size_t i) const { return i < dataEnd() ? frame_[i] : 0; }
  std::uint16_t u16(std::size_t i) const {
    return static_cast<std::uint16_t>(u8(i) | u8(i + 1) << 8);
  }
  std::uint32_t u32(std::size_t i) const {
    return static_cast<std::uint32_t>(u16(i)) | static_cast<std::uint32_t>(u16(i + 2)) << 16;
  }

  // How many entries a list reply carries: the count its own fields give (computed signed,
  // nothing when negative), but never more groups of `stride` bytes from `first` than the frame
  // holds, the last group needing only `lastGroupBytes`.
  std::size_t EntryCount(long claimed, std::size_t first, std::size_t stride,
                         std::size_t lastGroupBytes) const {
    if (claimed <= 0 || first + lastGroupBytes > dataEnd()) return 0;
    const std::size_t fitting = (dataEnd() - first - lastGroupBytes) / stride + 1;
    return std::min(static_cast<std::size_t>(claimed), fitting);
  }

 private:
  const std::uint8_t* frame_;
  std::size_t length_;
};

// Appends fields to a record; with a null output it only counts, which gives a record's size.
class RecordWriter {
 public:
  explicit RecordWriter(std::uint8_t* out) : out_(out) {}

  template <class T>
  void Put(const T& value) {
    PutBytes(&value, sizeof(T));
  }
  void PutBytes(const void* bytes, std::size_t n) {
    if (out_ && n) std::memcpy(out_ + size_, bytes, n);
    size_ += n;
  }
  void PutZeros(std::size_t n) {
    if (out_ && n) std::memset(out_ + size_, 0, n);
    size_ += n;
  }
  std::uint8_t* out() const { return out_; }
  std::size_t size() const { return size_; }

 private:
  std::uint8_t* out_;
  std::size_t size_ = 0;
};

}  // namespace kmcp
