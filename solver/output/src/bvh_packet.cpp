/*
 * Lays out one BVH frame in a single buffer: a header of kSize bytes, an optional block of
 * reference floats, then the channel values. Configure clears the header and fixes the offset and
 * byte count that CopyValues relies on, so it comes before the name, the frame fields and the
 * values. SwitchToOldHeader rewrites the header in place in the older layout and
 * RestoreCurrentHeader puts the saved bytes back; neither touches the values behind it.
 */
#include "ck/output/bvh_packet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ck/base/frame_bytes.h"

namespace ck {

using namespace bvh_header;

BvhPacket::BvhPacket() { Configure(0, 0, 0); }

// Clears the whole header, so a name or frame fields set earlier have to be set again afterwards.
void BvhPacket::Configure(int nodes, int withDisplacement, int withReference) {
  const int referenceBytes = withReference ? kReferenceFloats * 4 : 0;
  // Never lay out more values than the buffer holds behind the header and reference block.
  const int maxValues = (kCapacity - kSize - referenceBytes) / 4;
  // Six values a node with displacement, otherwise three a node plus three more: 59 nodes give 354
  // or 180.
  int values = withDisplacement ? nodes * 6 : nodes * 3 + 3;
  values = std::clamp(values, 0, maxValues);
  valueByteCount_ = values * 4;
  // The announced count includes the reference floats, while valueByteCount_ covers only what
  // CopyValues copies.
  dataCount_ = withReference ? values + kReferenceFloats : values;
  valuesStart_ = kSize + referenceBytes;

  std::uint8_t* b = buffer_.data();
  std::memset(b, 0, kSize);
  putField<std::uint16_t>(b, 0, kBeginToken);
  putField<std::uint32_t>(b, kVersionAt, kVersion);
  putField<std::uint16_t>(b, kDataCountAt, static_cast<std::uint16_t>(dataCount_));
  b[kWithDisplacementAt] = static_cast<std::uint8_t>(withDisplacement);
  b[kWithReferenceAt] = static_cast<std::uint8_t>(withReference);
  putField<std::uint16_t>(b, kEndTokenAt, kEndToken);
  if (withReference) std::memset(b + kSize, 0, static_cast<std::size_t>(referenceBytes));
}

void BvhPacket::SetName(const char* name) {
  std::snprintf(reinterpret_cast<char*>(buffer_.data() + kNameAt), kNameSize, "%s",
                name != nullptr ? name : "");
}

// The source must hold valueByteCount_ bytes. The result points at the header, not at the values,
// so the whole packet can be sent from it.
std::uint8_t* BvhPacket::CopyValues(const float* values) {
  std::memcpy(buffer_.data() + valuesStart_, values, static_cast<std::size_t>(valueByteCount_));
  return buffer_.data();
}

void BvhPacket::SetFrameFields(int avatarIndex, int frameIndex, int rotationOrder) {
  putField<std::int32_t>(buffer_.data(), kAvatarIndexAt, avatarIndex);
  putField<std::int32_t>(buffer_.data(), kFrameIndexAt, frameIndex);
  putField<std::int32_t>(buffer_.data(), kRotationOrderAt, rotationOrder);
}

// Pair each call with RestoreCurrentHeader: a second call in between would save the old layout as
// if it were the current one.
void BvhPacket::SwitchToOldHeader() {
  std::uint8_t* b = buffer_.data();
  std::memcpy(savedHeader_.data(), b, kSize);
  const std::uint8_t* current = savedHeader_.data();
  std::memset(b, 0, kSize);
  putField<std::uint16_t>(b, 0, kBeginToken);
  putField<std::uint32_t>(b, kVersionAt, kOldVersion);
  putField<std::uint32_t>(b, kOldDataCountAt, getField<std::uint16_t>(current, kDataCountAt));
  putField<std::uint32_t>(b, kOldWithDisplacementAt, current[kWithDisplacementAt]);
  putField<std::uint32_t>(b, kOldWithReferenceAt, current[kWithReferenceAt]);
  putField<std::int32_t>(b, kOldAvatarIndexAt, getField<std::int32_t>(current, kAvatarIndexAt));
  std::memcpy(b + kOldNameAt, current + kNameAt, kNameSize);
  putField<float>(b, kOldReservedAt, 0.0f);
  putField<std::int32_t>(b, kOldFrameIndexAt, getField<std::int32_t>(current, kFrameIndexAt));
  putField<std::uint16_t>(b, kEndTokenAt, kEndToken);
}

void BvhPacket::RestoreCurrentHeader() { std::memcpy(buffer_.data(), savedHeader_.data(), kSize); }

// Starts right behind the header, so a reference block, if configured, comes first, in line with
// dataCount_.
const float* BvhPacket::Data() const {
  return reinterpret_cast<const float*>(buffer_.data() + kSize);
}

}  // namespace ck
