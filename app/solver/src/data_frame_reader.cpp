/*
 * Decodes the header of a binary BVH or calculation frame into a DataFrameInfo. A reader first
 * checks the size and the begin mark, then picks the fields at fixed offsets, and returns nothing
 * for a frame it does not recognise. The result points into the caller's buffer instead of copying
 * it, so it can be used only while that buffer lives.
 */
#include "tlcore/solver/data_frame_reader.h"

#include <algorithm>
#include <cstring>

namespace tlcore {
namespace solver {
namespace {

constexpr std::size_t kHeaderBytes = 64;
constexpr std::uint16_t kBvhBegin = 0xDDFF;
constexpr std::uint16_t kCalculationBegin = 0x88FF;
constexpr std::uint32_t kBvhVersion = 0x01010000;
constexpr std::uint32_t kOldVersion = 0x01000003;

template <typename T>
T valueAt(const unsigned char* header, std::size_t offset) {
  // Fields sit at offsets such as 10 and 46, which are not aligned for a 4-byte read, so the bytes
  // are copied out.
  T value;
  std::memcpy(&value, header + offset, sizeof value);
  return value;
}

// The values a frame of that size holds: the header's count, cut to what its bytes hold.
void setValues(DataFrameInfo& info, std::uint32_t count, int byteSize) {
  // The size must be at least 64, as headerOf ensures, or the unsigned subtraction would wrap. A
  // frame of 304 bytes holds (304 - 64) / 4 = 60 values, so a header count of 80 is cut to 60.
  const std::size_t held = (static_cast<std::size_t>(byteSize) - kHeaderBytes) / sizeof(float);
  info.valueCount = std::min<std::size_t>(count, held);
  info.values = info.header + kHeaderBytes;
}

const unsigned char* headerOf(const void* frame, int byteSize) {
  // The constant is cast to int so that a negative size compares as too small instead of as a huge
  // unsigned number.
  if (frame == nullptr || byteSize < static_cast<int>(kHeaderBytes)) return nullptr;
  return static_cast<const unsigned char*>(frame);
}

}  // namespace

float DataFrameInfo::Value(std::size_t i) const {
  float value = 0;
  // The index is not checked; it must be below valueCount.
  std::memcpy(&value, values + i * sizeof value, sizeof value);
  return value;
}

std::string DataFrameInfo::AvatarName() const {
  // The name follows the 4-byte avatar index, which is at 18 in the old header and at 10 in the
  // others.
  const std::size_t offset = kind == Kind::kBvhOldHeader ? 22 : 14;
  const char* name = reinterpret_cast<const char*>(header + offset);
  // A name that fills all 32 bytes has no terminator, so the search for one stops there.
  return std::string(name, strnlen(name, 32));
}

std::optional<DataFrameInfo> readBvhDataFrame(const _tagBVH_PIPE_DATA_FRAME* frame, int byteSize) {
  const unsigned char* header = headerOf(frame, byteSize);
  if (header == nullptr || valueAt<std::uint16_t>(header, 0) != kBvhBegin) return std::nullopt;
  DataFrameInfo info;
  info.header = header;
  const auto version = valueAt<std::uint32_t>(header, 2);
  if (version == kBvhVersion) {
    info.kind = DataFrameInfo::Kind::kBvh;
    info.withDisplacement = header[8] != 0;
    info.withReference = header[9] != 0;
    info.avatar = valueAt<std::int32_t>(header, 10);
    info.frameIndex = valueAt<std::int32_t>(header, 46);
    info.rotationOrder = valueAt<std::int32_t>(header, 50);
    // The count has 16 bits in this header, with the two flags right behind it at 8 and 9; a
    // 32-bit read would take them into the count.
    setValues(info, valueAt<std::uint16_t>(header, 6), byteSize);
  } else if (version == kOldVersion) {
    info.kind = DataFrameInfo::Kind::kBvhOldHeader;
    info.withDisplacement = valueAt<std::uint32_t>(header, 10) != 0;
    info.withReference = valueAt<std::uint32_t>(header, 14) != 0;
    info.avatar = valueAt<std::int32_t>(header, 18);
    info.frameIndex = valueAt<std::int32_t>(header, 58);
    // The old header has a 32-bit count and 32-bit flags, which moves the later fields back. It
    // yields no rotation order.
    setValues(info, valueAt<std::uint32_t>(header, 6), byteSize);
  } else {
    return std::nullopt;
  }
  return info;
}

std::optional<DataFrameInfo> readCalculationDataFrame(const _tagQVX_PIPE_DATA_FRAME* frame,
                                                      int byteSize) {
  const unsigned char* header = headerOf(frame, byteSize);
  if (header == nullptr || valueAt<std::uint16_t>(header, 0) != kCalculationBegin)
    return std::nullopt;
  DataFrameInfo info;
  info.header = header;
  info.kind = DataFrameInfo::Kind::kCalculation;
  info.avatar = valueAt<std::int32_t>(header, 10);
  info.frameIndex = valueAt<std::int32_t>(header, 46);
  setValues(info, valueAt<std::uint32_t>(header, 6), byteSize);
  return info;
}

}  // namespace solver
}  // namespace tlcore
