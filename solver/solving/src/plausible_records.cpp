/*
 * Range checks for numbers, directions and whole records, each answering yes or no without
 * changing its input. The record checks pass their values through the same magnitude test, except
 * body dimensions, which have their own positive range. The state record is read as raw bytes at
 * fixed offsets.
 */
#include "ck/solving/plausible_records.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "ck/base/standard_bone_table.h"
#include "ck/solving/body_dimensions.h"
#include "ck/solving/kalman_params.h"

namespace ck {
namespace {

// Layout of the IntegralState record: 21 segment entries of an int32 and six doubles, the input
// frame as floats (quaternions, accelerations, angular rates of 167 bones), the covariance as
// doubles.
constexpr std::size_t kSegmentsOffset = 20;
// The blocks adjoin: 20 + 21 * 52 = 1112, where the input starts, and 1112 + 1670 * 4 = 7792,
// where the covariance starts.
constexpr std::size_t kSegmentEntrySize = 4 + 6 * 8;
constexpr std::size_t kInputOffset = 1112;
constexpr std::size_t kInputFloats = kBoneCount * (4 + 3 + 3);
constexpr std::size_t kCovarianceOffset = 7792;
constexpr std::size_t kCovarianceDoubles = 42 * 42;

static_assert(kCovarianceOffset + kCovarianceDoubles * 8 == sizeof(IntegralState),
              "the covariance closes the record");

// Copying bytes avoids a misaligned read: the second segment's doubles start at 20 + 52 + 4 = 76,
// not a multiple of 8.
template <typename T>
T readAt(const std::uint8_t* bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

bool finite(const Eigen::Vector3f& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

}  // namespace

// The limit is inclusive and applies to both signs; NaN and infinities fail.
bool plausibleNumber(double value) {
  return std::isfinite(value) && std::fabs(value) <= kMaxMagnitude;
}

// An empty range passes.
bool plausibleNumbers(const float* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!plausibleNumber(values[i])) return false;
  }
  return true;
}

// Zero and negative lengths fail, so each accepted dimension is strictly positive.
bool plausibleBodyDimensions(const BodyDimensions& dims) {
  const float* values = dimensionValues(dims);
  for (int i = 0; i < kBodyDimensionCount; ++i) {
    // Written so that NaN fails too.
    if (!(values[i] > 0.0f && values[i] <= kMaxBodyDimension)) return false;
  }
  return true;
}

// Checks the frequency's range and the size of the float fields; the integer switches are not
// examined.
bool plausibleKalmanParams(const KalmanParams& p) {
  if (p.frequency < 1 || p.frequency > kMaxDataFrequency) return false;
  const float floats[] = {p.framePeriod,
                          p.wERR,
                          p.aERR,
                          p.alpha,
                          p.dERR,
                          p.gERR,
                          p.damp,
                          p.damp1,
                          p.c,
                          p.g,
                          p.covarianceStart,
                          p.tcrrr,
                          p.tol1,
                          p.tol2,
                          p.tol3,
                          p.atol,
                          p.vtol,
                          p.KBodyX,
                          p.kBodyV,
                          p.kFeetX,
                          p.kFeetV,
                          p.kFeetZ,
                          p.hipContactHeight,
                          p.comAccThreshold};
  return plausibleNumbers(floats, sizeof floats / sizeof floats[0]);
}

// Accepts the zero vector as well as unit length, unlike plausibleUnitVector. Finite components
// whose length overflows still fail, because infinity exceeds the tolerance.
bool plausibleDirection(const Eigen::Vector3f& v) {
  if (!finite(v)) return false;
  const float l = length(v);
  return l == 0.0f || std::fabs(l - 1.0f) <= kUnitLengthTolerance;
}

bool plausibleUnitVector(const Eigen::Vector3f& v) {
  return finite(v) && std::fabs(length(v) - 1.0f) <= kUnitLengthTolerance;
}

bool plausibleAcceleration(const Eigen::Vector3f& v) {
  return finite(v) && length(v) <= kMaxAcceleration;
}

// Tests each stored double and float but not the bytes before the segments or the int32 that opens
// each segment entry.
bool plausibleIntegralState(const IntegralState& state) {
  const std::uint8_t* bytes = state.bytes;
  for (std::size_t s = 0; s < kSegmentCount; ++s) {
    for (std::size_t k = 0; k < 6; ++k) {
      // The extra 4 steps over that int32: s = 1, k = 2 reads at 20 + 52 + 4 + 16 = 92.
      const std::size_t at = kSegmentsOffset + s * kSegmentEntrySize + 4 + 8 * k;
      if (!plausibleNumber(readAt<double>(bytes, at))) return false;
    }
  }
  for (std::size_t i = 0; i < kInputFloats; ++i) {
    if (!plausibleNumber(readAt<float>(bytes, kInputOffset + 4 * i))) return false;
  }
  for (std::size_t i = 0; i < kCovarianceDoubles; ++i) {
    if (!plausibleNumber(readAt<double>(bytes, kCovarianceOffset + 8 * i))) return false;
  }
  return true;
}

}  // namespace ck
