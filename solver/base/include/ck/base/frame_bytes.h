// Little-endian field writes and reads at byte offsets of the output frame buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ck {

// The library runs on little-endian machines only, so a field is its in-memory bytes.
template <typename T>
inline void putField(std::uint8_t* buffer, std::size_t offset, T value) {
  std::memcpy(buffer + offset, &value, sizeof value);
}

template <typename T>
inline T getField(const std::uint8_t* buffer, std::size_t offset) {
  T value;
  std::memcpy(&value, buffer + offset, sizeof value);
  return value;
}

}  // namespace ck
