// Per-bone accelerometer type of the sensor on that bone and the unit conversions of its samples.
#pragma once

#include <emmintrin.h>  // SSE2, part of every x86-64 processor

#include <cstdint>

#include "ck/base/angles.h"
#include "ck/base/standard_bone_table.h"
#include "ck/base/status.h"

namespace ck {

// Accelerometer types a sensor can report: counts per g and measuring range in g.
constexpr float kCountsPerG[3] = {256.0f, 128.0f, 1365.0f};
constexpr float kAccelerationRange[3] = {7.9f, 15.9f, 23.9f};
constexpr float kDefaultAccelerationRange = 7.9f;  // a type outside 0..2
constexpr float kGyroScale =
    kRadiansPerDegreeFiveDigits;  // degrees per second -> radians per second
constexpr int kUnknownAcceleratorType = 3;

struct SensorScaleTable {
  // Largest change of a sensor's acceleration between samples that the solver accepts, g.
  double accelerationJumpLimit = 10.0;
  float accelerationRange[kBoneCount] = {};  // g
  float countsPerG[kBoneCount] = {};         // 0 for an unknown type
  float gyroScale[kBoneCount] = {};

  // Every bone starts as type 0.
  SensorScaleTable();

  // Error 20 for a bone above 166, table unchanged. An unknown type leaves 0 counts per g.
  Status SetAcceleratorType(int bone, int type);
  // Every bone: counts, range and the gyro scale.
  void SetAllAcceleratorTypes(int type);
  // 0..2, or 3 for a count that belongs to no known type.
  int AcceleratorType(int bone) const;
};

int GetSensorAcceleratorType(const SensorScaleTable& table, int bone);

// Raw counts -> g. A bone of unknown type (0 counts per g, only possible from a recorded file)
// converts to 0 g rather than to infinities that would poison the solver.
// Inline: every sample of every packet goes through both.
inline void RawToAcceleration(const SensorScaleTable& table, int bone, const std::int16_t raw[3],
                              float out[3]) {
  const float counts = table.countsPerG[bone];
  if (counts == 0.0f) {
    out[0] = out[1] = out[2] = 0.0f;
    return;
  }
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(raw[i]) / counts;
}
// Raw degrees per second -> radians per second.
inline void RawToAngularVelocity(const SensorScaleTable& table, int bone, const std::int16_t raw[3],
                                 float out[3]) {
  const float scale = table.gyroScale[bone];
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(raw[i]) * scale;
}
// Both conversions of one sample at once, three lanes each: the same quotients and products, bit
// for bit, as RawToAcceleration and RawToAngularVelocity.
inline void rawSampleToUnits(const SensorScaleTable& table, int bone, const std::int16_t rawAcc[3],
                             const std::int16_t rawGyro[3], float acc[3], float gyro[3]) {
  const auto store3 = [](float* out, __m128 v) {
    _mm_storel_pi(reinterpret_cast<__m64*>(out), v);
    _mm_store_ss(out + 2, _mm_movehl_ps(v, v));
  };
  const float counts = table.countsPerG[bone];
  if (counts == 0.0f) {
    acc[0] = acc[1] = acc[2] = 0.0f;
  } else {
    const __m128 raw = _mm_cvtepi32_ps(_mm_setr_epi32(rawAcc[0], rawAcc[1], rawAcc[2], 0));
    store3(acc, _mm_div_ps(raw, _mm_set1_ps(counts)));
  }
  const __m128 raw = _mm_cvtepi32_ps(_mm_setr_epi32(rawGyro[0], rawGyro[1], rawGyro[2], 0));
  store3(gyro, _mm_mul_ps(raw, _mm_set1_ps(table.gyroScale[bone])));
}
// The inverses, rounded half away from zero and truncated to int16.
void AccelerationToRaw(const SensorScaleTable& table, int bone, const float acc[3],
                       std::int16_t out[3]);
void AngularVelocityToRaw(const SensorScaleTable& table, int bone, const float gyro[3],
                          std::int16_t out[3]);

}  // namespace ck
