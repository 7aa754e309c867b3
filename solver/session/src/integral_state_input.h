// Where a saved solver state keeps the avatar's last input frame: every bone's quaternion,
// then every bone's acceleration, then every bone's angular rate, as little-endian floats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "CkLib/ck_solver.h"
#include "ck/base/byte_io.h"
#include "ck/base/standard_bone_table.h"

namespace ck {

constexpr std::size_t kStateQuaternionsOffset = 1112;
constexpr std::size_t kStateAccelerationsOffset = kStateQuaternionsOffset + 16 * kBoneCount;
constexpr std::size_t kStateAngularRatesOffset = kStateAccelerationsOffset + 12 * kBoneCount;
constexpr std::size_t kStateInputEnd = kStateAngularRatesOffset + 12 * kBoneCount;
static_assert(kStateAccelerationsOffset == 3784 && kStateAngularRatesOffset == 5788,
              "the saved state's layout is fixed");
static_assert(kStateInputEnd <= CK_INTEGRAL_STATE_SIZE, "the last input fits in the record");

// n floats at a byte offset of the record; the layout above keeps every such range inside it.
inline void storeStateFloats(IntegralState& record, std::size_t offset, const float* values,
                             std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &values[i], sizeof bits);
    storeU32(record.bytes + offset + 4 * i, bits);
  }
}

inline void loadStateFloats(const IntegralState& record, std::size_t offset, float* out,
                            std::size_t n) {
  ByteReader in(record.bytes, sizeof record.bytes);
  if (in.Skip(offset)) in.F32s(out, n);
}

}  // namespace ck
