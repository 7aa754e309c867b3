// The one way the library reads and writes the bytes of its files and records: little-endian
// fields back to back. Reads are checked against the bytes left, so a short or truncated input
// fails the read instead of running past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ck/base/vector_math.h"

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
  bool Vec(Eigen::Vector3f& v);  // x, y, z as three floats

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
  void Vec(const Eigen::Vector3f& v);
  std::size_t Size() const { return out_.size(); }

 private:
  std::vector<std::uint8_t>& out_;
};

// Inline, because whole recordings stream through these.

// A field at a byte offset of a fixed-size record the caller has sized (the frame buffers, the
// solver's state record).
inline void storeU16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void storeU32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void storeU64(std::uint8_t* at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::uint16_t loadU16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

inline std::uint32_t loadU32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
         (std::uint32_t{at[3]} << 24);
}

inline std::uint64_t loadU64(const std::uint8_t* at) {
  return std::uint64_t{loadU32(at)} | (std::uint64_t{loadU32(at + 4)} << 32);
}

inline bool ByteReader::Take(std::size_t n, const std::uint8_t*& at) {
  if (!Has(n)) return false;
  at = data_ + pos_;
  pos_ += n;
  return true;
}

inline bool ByteReader::Bytes(void* out, std::size_t n) {
  const std::uint8_t* at = nullptr;
  if (!Take(n, at)) return false;
  if (n > 0) std::memcpy(out, at, n);
  return true;
}

inline bool ByteReader::Skip(std::size_t n) {
  const std::uint8_t* at = nullptr;
  return Take(n, at);
}

inline bool ByteReader::U8(std::uint8_t& v) {
  const std::uint8_t* at = nullptr;
  if (!Take(1, at)) return false;
  v = at[0];
  return true;
}

inline bool ByteReader::U16(std::uint16_t& v) {
  const std::uint8_t* at = nullptr;
  if (!Take(2, at)) return false;
  v = loadU16(at);
  return true;
}

inline bool ByteReader::U32(std::uint32_t& v) {
  const std::uint8_t* at = nullptr;
  if (!Take(4, at)) return false;
  v = loadU32(at);
  return true;
}

inline bool ByteReader::U64(std::uint64_t& v) {
  const std::uint8_t* at = nullptr;
  if (!Take(8, at)) return false;
  v = loadU64(at);
  return true;
}

inline bool ByteReader::I32(std::int32_t& v) {
  std::uint32_t u = 0;
  if (!U32(u)) return false;
  v = static_cast<std::int32_t>(u);
  return true;
}

inline bool ByteReader::F32(float& v) {
  std::uint32_t u = 0;
  if (!U32(u)) return false;
  std::memcpy(&v, &u, sizeof v);
  return true;
}

inline bool ByteReader::F64(double& v) {
  std::uint64_t u = 0;
  if (!U64(u)) return false;
  std::memcpy(&v, &u, sizeof v);
  return true;
}

inline bool ByteReader::F32s(float* out, std::size_t n) {
  if (n > Left() / 4) return false;
  for (std::size_t i = 0; i < n; ++i) F32(out[i]);
  return true;
}

inline bool ByteReader::F64s(double* out, std::size_t n) {
  if (n > Left() / 8) return false;
  for (std::size_t i = 0; i < n; ++i) F64(out[i]);
  return true;
}

inline bool ByteReader::Vec(Eigen::Vector3f& v) {
  if (!Has(12)) return false;
  return F32(v.x()) && F32(v.y()) && F32(v.z());
}

inline void ByteWriter::Bytes(const void* data, std::size_t size) {
  // resize and copy rather than insert: GCC 12 warns falsely on a range insert at -O3.
  if (size == 0) return;
  const std::size_t at = out_.size();
  out_.resize(at + size);
  std::memcpy(out_.data() + at, data, size);
}

inline void ByteWriter::U16(std::uint16_t v) {
  std::uint8_t b[2];
  storeU16(b, v);
  Bytes(b, sizeof b);
}

inline void ByteWriter::U32(std::uint32_t v) {
  std::uint8_t b[4];
  storeU32(b, v);
  Bytes(b, sizeof b);
}

inline void ByteWriter::U64(std::uint64_t v) {
  std::uint8_t b[8];
  storeU64(b, v);
  Bytes(b, sizeof b);
}

inline void ByteWriter::F32(float v) {
  std::uint32_t u = 0;
  std::memcpy(&u, &v, sizeof u);
  U32(u);
}

inline void ByteWriter::F64(double v) {
  std::uint64_t u = 0;
  std::memcpy(&u, &v, sizeof u);
  U64(u);
}

inline void ByteWriter::F32s(const float* values, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) F32(values[i]);
}

inline void ByteWriter::F64s(const double* values, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) F64(values[i]);
}

inline void ByteWriter::Vec(const Eigen::Vector3f& v) {
  F32(v.x());
  F32(v.y());
  F32(v.z());
}

}  // namespace ck
