// Fields at byte offsets of fixed-size records the caller has sized (the output frame buffers,
// the solver's state record), little-endian like every other record of the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "ck/base/byte_io.h"

namespace ck {

// Stores value at buffer + offset, low byte first whatever the host's byte order. The type of the
// argument alone sets the width, so passing an int where a one-byte field is meant overwrites its
// neighbours. Nothing checks the offset against the record's size, and it need not be aligned.
template <typename T>
inline void putField(std::uint8_t* buffer, std::size_t offset, T value) {
  static_assert(std::is_arithmetic<T>::value, "numbers only");
  std::uint8_t* at = buffer + offset;
  if constexpr (sizeof(T) == 1) {
    std::memcpy(at, &value, 1);
  } else if constexpr (sizeof(T) == 2) {
    std::uint16_t u;
    std::memcpy(&u, &value, sizeof u);
    storeU16(at, u);
  } else if constexpr (sizeof(T) == 4) {
    // Copying the bits, not converting the value, keeps floats exact: 1.0f becomes 0x3F800000 and
    // is stored as 00 00 80 3F.
    std::uint32_t u;
    std::memcpy(&u, &value, sizeof u);
    storeU32(at, u);
  } else {
    static_assert(sizeof(T) == 8, "fields of 1, 2, 4 or 8 bytes");
    std::uint64_t u;
    std::memcpy(&u, &value, sizeof u);
    storeU64(at, u);
  }
}

// T cannot be deduced, so the caller names it, and it must match the type that was stored: a float
// field read as std::uint32_t yields its bit pattern, not its rounded value.
template <typename T>
inline T getField(const std::uint8_t* buffer, std::size_t offset) {
  static_assert(std::is_arithmetic<T>::value, "numbers only");
  const std::uint8_t* at = buffer + offset;
  T value;
  if constexpr (sizeof(T) == 1) {
    std::memcpy(&value, at, 1);
  } else if constexpr (sizeof(T) == 2) {
    const std::uint16_t u = loadU16(at);
    std::memcpy(&value, &u, sizeof u);
  } else if constexpr (sizeof(T) == 4) {
    const std::uint32_t u = loadU32(at);
    std::memcpy(&value, &u, sizeof u);
  } else {
    static_assert(sizeof(T) == 8, "fields of 1, 2, 4 or 8 bytes");
    const std::uint64_t u = loadU64(at);
    std::memcpy(&value, &u, sizeof u);
  }
  return value;
}

}  // namespace ck
