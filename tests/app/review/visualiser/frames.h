// Data frames of the library's two broadcasts, written byte by byte as the library lays them out:
// BVH frames in the current and the older header, calculation frames of 946 floats. Every value
// is made from its place (joint, float), so a test can tell where a plotted value came from.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace vizframes {

constexpr int kJoints = 59;

struct Block {
  std::vector<unsigned char> bytes;
  int size() const { return static_cast<int>(bytes.size()); }
  template <typename T>
  const T* as() const {
    return reinterpret_cast<const T*>(bytes.data());
  }
};

template <typename T>
void put(std::vector<unsigned char>& bytes, std::size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

inline Block withValues(std::uint16_t begin, const std::vector<float>& values) {
  Block block;
  block.bytes.assign(64 + 4 * values.size(), 0);
  put<std::uint16_t>(block.bytes, 0, begin);
  std::memcpy(block.bytes.data() + 64, values.data(), 4 * values.size());
  return block;
}

// The value at float i of a frame: distinct for every place.
inline float valueAt(std::size_t i) { return 1000.0f + static_cast<float>(i); }

inline std::vector<float> numbered(std::size_t count) {
  std::vector<float> values(count);
  for (std::size_t i = 0; i < count; ++i) values[i] = valueAt(i);
  return values;
}

inline std::size_t bvhFloatCount(bool displacement, bool reference) {
  return (reference ? 6 : 0) + (displacement ? kJoints * 6 : 6 + (kJoints - 1) * 3);
}

// A BVH data frame of the avatar with numbered values.
inline Block bvhFrame(bool oldHeader, bool displacement, bool reference, int avatar,
                      std::size_t floats = 0) {
  if (floats == 0) floats = bvhFloatCount(displacement, reference);
  Block block = withValues(0xDDFF, numbered(floats));
  if (oldHeader) {
    put<std::uint32_t>(block.bytes, 2, 0x01000003u);
    put<std::uint32_t>(block.bytes, 6, static_cast<std::uint32_t>(floats));
    put<std::uint32_t>(block.bytes, 10, displacement ? 1u : 0u);
    put<std::uint32_t>(block.bytes, 14, reference ? 1u : 0u);
    put<std::int32_t>(block.bytes, 18, avatar);
  } else {
    put<std::uint32_t>(block.bytes, 2, 0x01010000u);
    put<std::uint16_t>(block.bytes, 6, static_cast<std::uint16_t>(floats));
    put<std::uint8_t>(block.bytes, 8, displacement ? 1 : 0);
    put<std::uint8_t>(block.bytes, 9, reference ? 1 : 0);
    put<std::int32_t>(block.bytes, 10, avatar);
  }
  return block;
}

// A calculation data frame: 59 joints of 16 floats and two contact values after joint 20.
inline Block calculationFrame(int avatar, std::size_t floats = kJoints * 16 + 2) {
  Block block = withValues(0x88FF, numbered(floats));
  put<std::uint32_t>(block.bytes, 6, static_cast<std::uint32_t>(floats));
  put<std::int32_t>(block.bytes, 10, avatar);
  return block;
}

// A BVH frame whose every value is v.
inline Block constantBvhFrame(float v, int avatar = 0) {
  Block block = bvhFrame(false, true, false, avatar);
  for (std::size_t i = 0; i < bvhFloatCount(true, false); ++i)
    put<float>(block.bytes, 64 + 4 * i, v);
  return block;
}

}  // namespace vizframes
