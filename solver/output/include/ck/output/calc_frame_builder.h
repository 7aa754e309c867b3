// Assembles the calculation data frame (_tagQVX_PIPE_DATA_FRAME) of one solved frame: a 64-byte
// header, then 16 floats per output bone and the two foot-contact floats after bone 20.
#pragma once

#include <array>
#include <cstdint>

#include "ck/base/standard_bone_table.h"

namespace ck {

namespace calc_header {
constexpr std::uint16_t kBeginToken = 0x88FF;
constexpr std::uint16_t kEndToken = 0x99FF;
constexpr std::uint32_t kVersion = 0x01000003;
constexpr int kSize = 64;
constexpr int kVersionAt = 2;
constexpr int kDataCountAt = 6;
constexpr int kAvatarIndexAt = 10;
constexpr int kNameAt = 14;
constexpr int kNameSize = 32;
constexpr int kFrameIndexAt = 46;
constexpr int kEndTokenAt = 62;
}  // namespace calc_header

class CalcFrameBuilder {
 public:
  static constexpr int kBufferSize = 5200;
  static constexpr int kFloatsPerBone = 16;

  CalcFrameBuilder() = default;

  void FillHeader(int avatarIndex, const char* name, int frameIndex);
  // segments: the 21 six-value state rows (null leaves positions and velocities 0). A prop bone is
  // written only while bit (bone - 160) of propsWithSensor is set. Returns the buffer.
  std::uint8_t* FillValues(const double (*segments)[6], const float (*quats)[4],
                           const float (*acc)[3], const float (*gyro)[3], bool leftFootContact,
                           bool rightFootContact, unsigned propsWithSensor);

  std::uint8_t* Buffer() { return buffer_.data(); }
  const std::uint8_t* Buffer() const { return buffer_.data(); }
  const float* Values() const;
  std::uint32_t DataCount() const;

 private:
  alignas(8) std::array<std::uint8_t, kBufferSize> buffer_{};
};

}  // namespace ck
