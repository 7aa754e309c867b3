// The one way the library reads and writes the bytes of its files and records: little-endian
// fields back to back. Reads are checked against the bytes left, so a short or truncated input
// fails the read instead of running past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ck/base/vec3.h"

namespace ck {

// Reads fields from a span of bytes it does not own. A read that does not fit in what is left
// returns false and leaves both the position and its output untouched.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t Position() const { return pos_; }
  std::size_t Left() const { return size_ - pos_; }
  bool Has(std::size_t n) const { return n <= Left(); }

  bool Bytes(void* out, std::size_t n);
  bool Skip(std::size_t n);
  // Steps back n bytes (to the start at most), to read again what was read as something else.
  void Back(std::size_t n) { pos_ = n <= pos_ ? pos_ - n : 0; }

  bool U8(std::uint8_t& v);
  bool U16(std::uint16_t& v);
  bool U32(std::uint32_t& v);
  bool U64(std::uint64_t& v);
  bool I32(std::int32_t& v);
  bool F32(float& v);
  bool F64(double& v);
  // n values of one kind back to back.
  bool F32s(float* out, std::size_t n);
  bool F64s(double* out, std::size_t n);
  bool Vec(Vec3& v);  // x, y, z as three floats

 private:
  bool Take(std::size_t n, const std::uint8_t*& at);

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Appends fields to a byte vector it does not own.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void Bytes(const void* data, std::size_t size);
  void Zeros(std::size_t size) { out_.insert(out_.end(), size, 0); }
  void U8(std::uint8_t v) { out_.push_back(v); }
  void U16(std::uint16_t v);
  void U32(std::uint32_t v);
  void U64(std::uint64_t v);
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void F32(float v);
  void F64(double v);
  void F32s(const float* values, std::size_t n);
  void F64s(const double* values, std::size_t n);
  void Vec(const Vec3& v);
  std::size_t Size() const { return out_.size(); }

 private:
  std::vector<std::uint8_t>& out_;
};

// A field at a byte offset of a fixed-size record the caller has sized: the frame buffers and
// the solver's state record.
void storeU16(std::uint8_t* at, std::uint16_t v);
void storeU32(std::uint8_t* at, std::uint32_t v);
void storeU64(std::uint8_t* at, std::uint64_t v);
std::uint16_t loadU16(const std::uint8_t* at);
std::uint32_t loadU32(const std::uint8_t* at);
std::uint64_t loadU64(const std::uint8_t* at);

}  // namespace ck
