/*
 * Turns numbers into little-endian bytes and back. The store and load functions fix the byte order
 * with shifts, so the host's own order does not matter, and the reader and writer build their
 * wider fields on them. Each read passes through one bounds check that also advances the position,
 * while writes end in an append to the caller's vector. Signed and floating-point values travel as
 * the unsigned integer with the same bits.
 */
#include "ck/base/byte_io.h"

#include <cstring>

namespace ck {

void storeU16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

// The lowest byte goes first: 0x11223344 is stored as 44 33 22 11.
void storeU32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void storeU64(std::uint8_t* at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint16_t loadU16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t loadU32(const std::uint8_t* at) {
  // Each byte is widened before its shift; as a promoted int, a top byte of 0x80 or more would be
  // shifted into the sign bit.
  return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
         (std::uint32_t{at[3]} << 24);
}

std::uint64_t loadU64(const std::uint8_t* at) {
  return std::uint64_t{loadU32(at)} | (std::uint64_t{loadU32(at + 4)} << 32);
}

// The check precedes any change, so a failed read moves nothing. Has compares n with the bytes
// left instead of adding it to the position, so a huge n cannot wrap around.
bool ByteReader::Take(std::size_t n, const std::uint8_t*& at) {
  if (!Has(n)) return false;
  at = data_ + pos_;
  pos_ += n;
  return true;
}

bool ByteReader::Bytes(void* out, std::size_t n) {
  const std::uint8_t* at = nullptr;
  if (!Take(n, at)) return false;
  if (n > 0) std::memcpy(out, at, n);
  return true;
}

bool ByteReader::Skip(std::size_t n) {
  const std::uint8_t* at = nullptr;
  return Take(n, at);
}

bool ByteReader::U8(std::uint8_t& v) {
  const std::uint8_t* at = nullptr;
  if (!Take(1, at)) return false;
  v = at[0];
  return true;
}

bool ByteReader::U16(std::uint16_t& v) {
  const std::uint8_t* at = nullptr;
  if (!Take(2, at)) return false;
  v = loadU16(at);
  return true;
}

bool ByteReader::U32(std::uint32_t& v) {
  const std::uint8_t* at = nullptr;
  if (!Take(4, at)) return false;
  v = loadU32(at);
  return true;
}

bool ByteReader::U64(std::uint64_t& v) {
  const std::uint8_t* at = nullptr;
  if (!Take(8, at)) return false;
  v = loadU64(at);
  return true;
}

bool ByteReader::I32(std::int32_t& v) {
  std::uint32_t u = 0;
  if (!U32(u)) return false;
  v = static_cast<std::int32_t>(u);
  return true;
}

bool ByteReader::F32(float& v) {
  std::uint32_t u = 0;
  if (!U32(u)) return false;
  std::memcpy(&v, &u, sizeof v);
  return true;
}

bool ByteReader::F64(double& v) {
  std::uint64_t u = 0;
  if (!U64(u)) return false;
  std::memcpy(&v, &u, sizeof v);
  return true;
}

bool ByteReader::F32s(float* out, std::size_t n) {
  // Dividing avoids the overflow that n * 4 could have. With 10 bytes left, two floats fit and
  // three are refused before any is written, so the reads in the loop cannot fail.
  if (n > Left() / 4) return false;
  for (std::size_t i = 0; i < n; ++i) F32(out[i]);
  return true;
}

bool ByteReader::F64s(double* out, std::size_t n) {
  if (n > Left() / 8) return false;
  for (std::size_t i = 0; i < n; ++i) F64(out[i]);
  return true;
}

bool ByteReader::Vec(Vec3& v) {
  if (!Has(12)) return false;
  return F32(v.x) && F32(v.y) && F32(v.z);
}

void ByteWriter::Bytes(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  // data must not point into the output vector itself, since the insert may reallocate it.
  out_.insert(out_.end(), p, p + size);
}

void ByteWriter::U16(std::uint16_t v) {
  std::uint8_t b[2];
  storeU16(b, v);
  Bytes(b, sizeof b);
}

void ByteWriter::U32(std::uint32_t v) {
  std::uint8_t b[4];
  storeU32(b, v);
  Bytes(b, sizeof b);
}

void ByteWriter::U64(std::uint64_t v) {
  std::uint8_t b[8];
  storeU64(b, v);
  Bytes(b, sizeof b);
}

void ByteWriter::F32(float v) {
  std::uint32_t u = 0;
  std::memcpy(&u, &v, sizeof u);
  U32(u);
}

void ByteWriter::F64(double v) {
  std::uint64_t u = 0;
  std::memcpy(&u, &v, sizeof u);
  U64(u);
}

void ByteWriter::F32s(const float* values, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) F32(values[i]);
}

void ByteWriter::F64s(const double* values, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) F64(values[i]);
}

void ByteWriter::Vec(const Vec3& v) {
  F32(v.x);
  F32(v.y);
  F32(v.z);
}

}  // namespace ck
