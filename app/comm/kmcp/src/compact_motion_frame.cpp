// The 28-byte compact motion frame (type 18): one sample with the quaternion as its smallest
// three components, rates and accelerations as magnitudes with their signs in a flag word.
#include <cmath>

#include "kmcp/frame.h"
#include "kmcp/motion_frame.h"

namespace kmcp {
namespace {

std::uint16_t WordAt(const std::uint8_t* frame, int at) {
  return static_cast<std::uint16_t>(frame[at] | frame[at + 1] << 8);
}

bool Bit(std::uint16_t word, int bit) { return (word >> bit) & 1u; }

}  // namespace

int DecodeType18Frame(const std::uint8_t* frame, std::uint32_t* counter, std::uint8_t* sensorId,
                      float quaternion[4], float angularRate[3], float acceleration[3],
                      std::uint8_t flags[3], std::uint8_t* status) {
  if (!frame || !counter || !sensorId || !quaternion || !angularRate || !acceleration || !flags ||
      !status)
    return 1;
  if (frame[0] != kStartByte || frame[kTypeOffset] != kCompactMotionFrame ||
      frame[kCompactMotionFrameLength - 1] != kEndByte || frame[kSourceOffset] < 1 ||
      frame[kSourceOffset] > 21)
    return 2;
  *counter = frame[2] | static_cast<std::uint32_t>(WordAt(frame, 4)) << 8;
  *sensorId = frame[kSourceOffset];
  const std::uint16_t f = WordAt(frame, 24);

  // The three smallest components travel; the largest is rebuilt from the unit length (32700),
  // and never from a negative remainder.
  constexpr double kUnit = 3058.104e-8;  // 1 / 32700
  double abc[3];
  for (int k = 0; k < 3; ++k) abc[k] = WordAt(frame, 6 + 2 * k) & 0x7FFF;
  const double rest = 1069289984.0 - abc[0] * abc[0] - abc[1] * abc[1] - abc[2] * abc[2];
  const double largest = std::sqrt(rest > 0 ? rest : 0.0);
  const int omitted = (f >> 5) & 3;
  for (int i = 0, k = 0; i < 4; ++i) {
    const double value = i == omitted ? largest : abc[k++];
    quaternion[i] = static_cast<float>(value * kUnit * (Bit(f, 1 + i) ? -1 : 1));
  }

  const double rateScale = Bit(f, 10) ? 24539.877e-5 : 12269.938e-5;
  const double accelerationScale = Bit(f, 14) ? 917.4312e-3 : 244.64832e-3;
  for (int k = 0; k < 3; ++k) {
    const std::uint16_t rate = WordAt(frame, 12 + 2 * k);
    const std::uint16_t acc = WordAt(frame, 18 + 2 * k);
    angularRate[k] = static_cast<float>((rate & 0x3FFF) * rateScale * (Bit(f, 7 + k) ? -1 : 1));
    acceleration[k] =
        static_cast<float>((acc & 0x7FFF) * accelerationScale * (Bit(f, 11 + k) ? -1 : 1));
    const std::uint16_t q = WordAt(frame, 6 + 2 * k);
    flags[k] = static_cast<std::uint8_t>(Bit(q, 15) << 2 | Bit(rate, 14) << 1 | Bit(rate, 15));
  }
  *status = static_cast<std::uint8_t>(Bit(f, 0) + (Bit(f, 15) ? 2 : 0));
  return 0;
}

}  // namespace kmcp
