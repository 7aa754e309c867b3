/*
 * Turns a byte stream that arrives in pieces of any size into whole frames. feed appends to a
 * buffer, tries a header at the first unused byte, and either steps one byte on or waits until the
 * frame's stated size has arrived. The sink gets only what the header says; the float values are
 * measured and passed over.
 */
#include "datasender_loopback/frame_cutter.h"

#include <cstdio>
#include <cstring>

namespace loopback {
namespace {

constexpr std::uint32_t kBvhVersion = 0x01010000;
constexpr std::uint32_t kOldVersion = 0x01000003;
// More values than any frame of the solver carries: a header that claims it is garbage.
constexpr std::uint32_t kMostValues = 1u << 16;

// Copies the bytes because header fields such as the one at offset 2 are not aligned for a direct
// read. The value is taken in the machine's own byte order.
template <typename T>
T read(const std::uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// The name field is 32 bytes and need not end in a zero, so the search stops at its end.
std::string nameAt(const std::uint8_t* at) {
  const char* text = reinterpret_cast<const char*>(at);
  return std::string(text, strnlen(text, 32));
}

}  // namespace

// Needs 64 readable bytes. Begin token, end token and version must all fit one layout, which makes
// a chance match inside float data unlikely.
std::optional<FrameInfo> readFrameHeader(const std::uint8_t* header) {
  const auto begin = read<std::uint16_t>(header);
  const auto version = read<std::uint32_t>(header + 2);
  const auto end = read<std::uint16_t>(header + 62);
  FrameInfo frame;
  if (begin == 0xDDFF && end == 0xEEFF && version == kBvhVersion) {
    frame.kind = FrameInfo::Kind::kBvh;
    frame.valueCount = read<std::uint16_t>(header + 6);
    frame.avatar = read<std::int32_t>(header + 10);
    frame.name = nameAt(header + 14);
    frame.frameIndex = read<std::int32_t>(header + 46);
  } else if (begin == 0xDDFF && end == 0xEEFF && version == kOldVersion) {
    frame.kind = FrameInfo::Kind::kBvhOldHeader;
    frame.valueCount = read<std::uint32_t>(header + 6);
    frame.avatar = read<std::int32_t>(header + 18);
    frame.name = nameAt(header + 22);
    frame.frameIndex = read<std::int32_t>(header + 58);
  } else if (begin == 0x88FF && end == 0x99FF && version == kOldVersion) {
    frame.kind = FrameInfo::Kind::kCalculation;
    frame.valueCount = read<std::uint32_t>(header + 6);
    frame.avatar = read<std::int32_t>(header + 10);
    frame.name = nameAt(header + 14);
    frame.frameIndex = read<std::int32_t>(header + 46);
  } else {
    return std::nullopt;
  }
  // Checked before the size is used: a false count of a billion would leave feed waiting for
  // gigabytes. The largest frame let through is 64 + 4 * 65536 = 262208 bytes.
  if (frame.valueCount > kMostValues) return std::nullopt;
  frame.size = kFrameHeaderSize + 4 * static_cast<std::size_t>(frame.valueCount);
  return frame;
}

std::string describeFrame(const FrameInfo& frame) {
  const bool calculation = frame.kind == FrameInfo::Kind::kCalculation;
  char line[160];
  std::snprintf(line, sizeof line, "%s avatar %d \"%s\" frame %d values %u%s",
                calculation ? "CALC" : "BVH ", frame.avatar, frame.name.c_str(), frame.frameIndex,
                frame.valueCount,
                frame.kind == FrameInfo::Kind::kBvhOldHeader ? " (old header)" : "");
  return line;
}

void FrameCutter::feed(const std::uint8_t* bytes, std::size_t size, const Sink& sink) {
  pending_.insert(pending_.end(), bytes, bytes + size);
  while (pending_.size() - start_ >= kFrameHeaderSize) {
    const std::optional<FrameInfo> frame = readFrameHeader(pending_.data() + start_);
    if (!frame) {
      ++start_;
      ++skipped_;
      continue;
    }
    // The frame is incomplete, so start_ stays on its header and the next feed reads that header
    // again.
    if (pending_.size() - start_ < frame->size) break;
    sink(*frame);
    start_ += frame->size;
  }
  // Keep the buffer from growing: drop what has been used once it is most of it.
  if (start_ > 0 && start_ >= pending_.size() / 2) {
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(start_));
    start_ = 0;
  }
}

}  // namespace loopback
