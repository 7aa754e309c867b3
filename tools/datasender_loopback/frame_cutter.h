// Cuts the byte stream of a data pipe into the solver's data frames by their 64-byte headers:
// BVH data frames (begin token 0xDDFF, current layout 0x01010000 or old layout 0x01000003) and
// calculation data frames (0x88FF), each followed by its 32-bit float values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace loopback {

constexpr std::size_t kFrameHeaderSize = 64;

struct FrameInfo {
  enum class Kind { kBvh, kBvhOldHeader, kCalculation };
  Kind kind = Kind::kBvh;
  int avatar = 0;
  std::string name;
  int frameIndex = 0;
  std::uint32_t valueCount = 0;  // floats after the header
  std::size_t size = 0;          // bytes of the whole frame
};

// What a 64-byte header says; nothing when it is not one of the three.
std::optional<FrameInfo> readFrameHeader(const std::uint8_t* header);

// One line for a frame: kind, avatar, name, frame index, value count.
std::string describeFrame(const FrameInfo& frame);

class FrameCutter {
 public:
  using Sink = std::function<void(const FrameInfo&)>;
  // Takes the next bytes of the stream; every frame they complete goes to sink, in order.
  // Bytes that start no known header are passed over one by one until one starts.
  void feed(const std::uint8_t* bytes, std::size_t size, const Sink& sink);
  std::size_t skippedBytes() const { return skipped_; }
  std::size_t pendingBytes() const { return pending_.size() - start_; }

 private:
  std::vector<std::uint8_t> pending_;
  std::size_t start_ = 0;  // first byte of pending_ not yet used
  std::size_t skipped_ = 0;
};

}  // namespace loopback
