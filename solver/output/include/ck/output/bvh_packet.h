// The BVH data frame of one avatar: a 64-byte header, an optional 6-float reference block and the
// channel values of one frame, in one buffer that the BVH data callback receives.
#pragma once

#include <array>
#include <cstdint>

namespace ck {

// Layout of the current header (_tagBVH_PIPE_DATA_FRAME).
namespace bvh_header {
constexpr std::uint16_t kBeginToken = 0xDDFF;
constexpr std::uint16_t kEndToken = 0xEEFF;
constexpr std::uint32_t kVersion = 0x01010000;
constexpr std::uint32_t kOldVersion = 0x01000003;
constexpr int kSize = 64;
constexpr int kVersionAt = 2;
constexpr int kDataCountAt = 6;
constexpr int kWithDisplacementAt = 8;
constexpr int kWithReferenceAt = 9;
constexpr int kAvatarIndexAt = 10;
constexpr int kNameAt = 14;
constexpr int kNameSize = 32;
constexpr int kFrameIndexAt = 46;
constexpr int kRotationOrderAt = 50;
constexpr int kEndTokenAt = 62;
// The older layout, sent when the client asks for it: wider fields, no rotation order.
constexpr int kOldDataCountAt = 6;
constexpr int kOldWithDisplacementAt = 10;
constexpr int kOldWithReferenceAt = 14;
constexpr int kOldAvatarIndexAt = 18;
constexpr int kOldNameAt = 22;
constexpr int kOldReservedAt = 54;
constexpr int kOldFrameIndexAt = 58;
constexpr int kReferenceFloats = 6;
}  // namespace bvh_header

class BvhPacket {
 public:
  static constexpr int kCapacity = 2048;

  BvhPacket();

  // Lays the frame out for a node count: nodes x 6 channel floats with displacement, else
  // nodes x 3 + 3; with reference the 6 zero floats come first. Rewrites the header.
  void Configure(int nodes, int withDisplacement, int withReference);
  // The avatar name into the header (at most 31 characters are kept).
  void SetName(const char* name);
  // Copies one frame's channel values behind the header (and reference block); returns the header.
  std::uint8_t* CopyValues(const float* values);
  void SetFrameFields(int avatarIndex, int frameIndex, int rotationOrder);

  // Rewrites the header in the older layout; the current one is kept for RestoreCurrentHeader.
  void SwitchToOldHeader();
  void RestoreCurrentHeader();

  std::uint8_t* Header() { return buffer_.data(); }
  const std::uint8_t* Header() const { return buffer_.data(); }
  const float* Data() const;  // header + 64: the reference block or the first channel value
  int DataCount() const { return dataCount_; }
  int ValueCount() const { return valueByteCount_ / 4; }
  int ValuesStart() const { return valuesStart_; }

 private:
  alignas(8) std::array<std::uint8_t, kCapacity> buffer_{};
  std::array<std::uint8_t, bvh_header::kSize> savedHeader_{};
  int valueByteCount_ = 0;
  int valuesStart_ = bvh_header::kSize;
  int dataCount_ = 0;
};

}  // namespace ck
