/*
 * Keeps per-bone scale factors and uses them to turn acceleration and angular velocity into 16-bit
 * raw counts. Setting a type stores its scale and range, not the type number, so reading the type
 * back means searching the scales. Both conversions end in the same saturating helper.
 */
#include "ck/input/sensor_scale_table.h"

#include <cmath>
#include <limits>

namespace ck {
namespace {

// Truncates toward zero after a 0.0005 nudge away from zero: 2.9996 becomes 3, but 2.9 becomes 2.
std::int16_t roundToRaw(double value) {
  if (value > 0.00001) {
    value += 0.0005;
  } else if (value < -0.00001) {
    value -= 0.0005;
  }
  // Saturate instead of overflowing: a value beyond int16 cannot come from a device.
  constexpr double kMax = std::numeric_limits<std::int16_t>::max();
  constexpr double kMin = std::numeric_limits<std::int16_t>::min();
  // The negated test also catches NaN, which returns the int16 maximum instead of reaching an
  // undefined cast.
  if (!(value < kMax)) return std::numeric_limits<std::int16_t>::max();
  if (!(value > kMin)) return std::numeric_limits<std::int16_t>::min();
  return static_cast<std::int16_t>(std::trunc(value));
}

}  // namespace

SensorScaleTable::SensorScaleTable() { SetAllAcceleratorTypes(0); }

Status SensorScaleTable::SetAcceleratorType(int bone, int type) {
  if (!isValidBone(bone)) return Status::Failure(kErrIndexOutOfRange);
  const bool known = type >= 0 && type <= 2;
  // An unknown type still reports success; its zero counts turn finite accelerations into 0.
  countsPerG[bone] = known ? kCountsPerG[type] : 0.0f;
  accelerationRange[bone] = known ? kAccelerationRange[type] : kDefaultAccelerationRange;
  return Status();
}

void SensorScaleTable::SetAllAcceleratorTypes(int type) {
  for (int bone = 0; bone < kBoneCount; ++bone) {
    SetAcceleratorType(bone, type);
    gyroScale[bone] = kGyroScale;
  }
}

int SensorScaleTable::AcceleratorType(int bone) const {
  return GetSensorAcceleratorType(*this, bone);
}

int GetSensorAcceleratorType(const SensorScaleTable& table, int bone) {
  if (!isValidBone(bone)) return kUnknownAcceleratorType;
  const float counts = table.countsPerG[bone];
  for (int type = 0; type < 3; ++type) {
    // Exact float equality works because SetAcceleratorType copies the value from this same table.
    if (counts == kCountsPerG[type]) return type;
  }
  return kUnknownAcceleratorType;
}

void AccelerationToRaw(const SensorScaleTable& table, int bone, const float acc[3],
                       std::int16_t out[3]) {
  const float counts = table.countsPerG[bone];
  for (int i = 0; i < 3; ++i) out[i] = roundToRaw(static_cast<double>(acc[i] * counts));
}

void AngularVelocityToRaw(const SensorScaleTable& table, int bone, const float gyro[3],
                          std::int16_t out[3]) {
  const float scale = table.gyroScale[bone];
  for (int i = 0; i < 3; ++i) {
    // A zero scale yields 0 instead of a division by zero.
    out[i] = scale != 0.0f ? roundToRaw(static_cast<double>(gyro[i] / scale)) : 0;
  }
}

}  // namespace ck
