/*
 * Packs one calculated frame into a single buffer: a fixed header, then 16 floats for each
 * selected bone. FillHeader writes the identifying fields, and FillValues writes the floats and
 * stores their number in the header, where DataCount reads it back.
 */
#include "ck/output/calc_frame_builder.h"

#include <cstdio>
#include <cstring>

#include "ck/base/frame_bytes.h"

namespace ck {

using namespace calc_header;

void CalcFrameBuilder::FillHeader(int avatarIndex, const char* name, int frameIndex) {
  std::uint8_t* b = buffer_.data();
  putField<std::uint16_t>(b, 0, kBeginToken);
  putField<std::uint32_t>(b, kVersionAt, kVersion);
  putField<std::int32_t>(b, kAvatarIndexAt, avatarIndex);
  std::memset(b + kNameAt, 0, kNameSize);
  std::snprintf(reinterpret_cast<char*>(b + kNameAt), kNameSize, "%s", name != nullptr ? name : "");
  putField<std::int32_t>(b, kFrameIndexAt, frameIndex);
  // Clears the rest of the header up to the end token, so no bytes of an earlier frame remain
  // there.
  std::memset(b + kFrameIndexAt + 4, 0, kEndTokenAt - (kFrameIndexAt + 4));
  putField<std::uint16_t>(b, kEndTokenAt, kEndToken);
}

std::uint8_t* CalcFrameBuilder::FillValues(const double (*segments)[6], const float (*quats)[4],
                                           const float (*acc)[3], const float (*gyro)[3],
                                           bool leftFootContact, bool rightFootContact,
                                           unsigned propsWithSensor) {
  std::uint8_t* b = buffer_.data();
  // Values that are not written below, such as the first six when there are no segments, are
  // therefore sent as zero.
  std::memset(b + kSize, 0, kBufferSize - kSize);
  float* out = reinterpret_cast<float*>(b + kSize);
  std::uint32_t count = 0;
  const auto& table = standardBoneTable();
  for (int bone = 0; bone < kBoneCount; ++bone) {
    if (table[static_cast<std::size_t>(bone)].inCalculationOutput == 0) continue;
    // Bit 0 stands for the first prop bone, so a mask of 2 keeps only the second. A skipped bone
    // leaves no hole: the next one takes its place.
    if (bone >= kFirstPropBone && (propsWithSensor & (1u << (bone - kFirstPropBone))) == 0) {
      continue;
    }
    float* v = out + count;
    if (segments != nullptr && bone < kSegmentCount) {
      for (int k = 0; k < 6; ++k) v[k] = static_cast<float>(segments[bone][k]);
    }
    // These three tables are read without a null check and must reach up to the last selected
    // bone.
    std::memcpy(v + 6, quats[bone], 4 * sizeof(float));
    std::memcpy(v + 10, acc[bone], 3 * sizeof(float));
    std::memcpy(v + 13, gyro[bone], 3 * sizeof(float));
    count += kFloatsPerBone;
    // The contacts sit directly behind the spine's floats, so each later bone starts two floats
    // further on.
    if (bone == kSpine) {
      out[count++] = leftFootContact ? 1.0f : 0.0f;
      out[count++] = rightFootContact ? 1.0f : 0.0f;
    }
  }
  putField<std::uint32_t>(b, kDataCountAt, count);
  return b;
}

const float* CalcFrameBuilder::Values() const {
  return reinterpret_cast<const float*>(buffer_.data() + kSize);
}

std::uint32_t CalcFrameBuilder::DataCount() const {
  return getField<std::uint32_t>(buffer_.data(), kDataCountAt);
}

}  // namespace ck
