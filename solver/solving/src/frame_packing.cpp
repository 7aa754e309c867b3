// Packs without losing a bit. Per-bone arrays: four bone masks (bones that carry data, solver-
// frame rotations equal to the input's, solver-frame accelerations and rates equal to the input's
// rotated by the input rotation as the solver computes them), then per bone that carries data
// its entries in array order, leaving out those the masks give. Covariance: the upper triangle
// as its bit difference from a key matrix, the lower triangle as its bit difference from the
// mirrored upper cell (the solver's covariance is symmetric but for the last bits), each
// difference as its significant low bytes after a length code.
#include "frame_packing.h"

#include <cstring>

#include "ck/base/quaternion.h"

namespace ck {
namespace {

// Differences are written and read as whole words whose low bytes come first in memory.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "packing assumes a little-endian machine");

constexpr int kMaskBytes = (kBoneCount + 7) / 8;
constexpr int kMaskCount = 4;
constexpr int kLowerCount = kCovarianceSide * kCovarianceSide - kCovarianceUpperCount;
constexpr std::size_t kUpperCodeBytes = (kCovarianceUpperCount + 1) / 2;  // 4 bits per cell
constexpr std::size_t kLowerCodeBytes = (kLowerCount + 3) / 4;            // 2 bits per cell
constexpr std::size_t kCodeBytes = kUpperCodeBytes + kLowerCodeBytes;
constexpr std::size_t kCovarianceCells = kCovarianceSide * kCovarianceSide;

bool hasBit(const std::uint8_t* mask, int bone) {
  return ((mask[bone / 8] >> (bone % 8)) & 1) != 0;
}
void setBit(std::uint8_t* mask, int bone) {
  mask[bone / 8] = static_cast<std::uint8_t>(mask[bone / 8] | (1u << (bone % 8)));
}

// Whether the floats of an entry are all zero bits (a negative zero is data).
bool zeroBytes(const float* data, std::size_t size) {
  std::uint32_t any = 0;
  for (std::size_t i = 0; i < size / sizeof(float); ++i) {
    std::uint32_t word;
    std::memcpy(&word, &data[i], sizeof word);
    any |= word;
  }
  return any == 0;
}

// The solver-frame vector the solver makes of an input vector: v turned by the input rotation.
Eigen::Vector3f turned(const float quaternion[4], const float v[3]) {
  return rotate(fromWxyz(quaternion), Eigen::Vector3f(v[0], v[1], v[2]));
}

bool turnedEquals(const float quaternion[4], const float v[3], const float global[3]) {
  const Eigen::Vector3f t = turned(quaternion, v);
  return std::memcmp(t.data(), global, sizeof(float[3])) == 0;
}

class Writer {
 public:
  explicit Writer(std::uint8_t* at) : at_(at) {}
  void Put(const void* data, std::size_t size) {
    std::memcpy(at_, data, size);
    at_ += size;
  }

 private:
  std::uint8_t* at_;
};

class Reader {
 public:
  explicit Reader(const std::uint8_t* at) : at_(at) {}
  void Get(void* data, std::size_t size) {
    std::memcpy(data, at_, size);
    at_ += size;
  }

 private:
  const std::uint8_t* at_;
};

// Significant low bytes of a bit difference.
int significantBytes(std::uint64_t diff) { return diff == 0 ? 0 : 8 - __builtin_clzll(diff) / 8; }
// The lower triangle's 2-bit codes: 0, 1 or 2 bytes, or all 8.
int lowerCode(int bytes) { return bytes <= 2 ? bytes : 3; }
int lowerBytes(int code) { return code <= 2 ? code : 8; }

std::uint64_t bitsOf(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// The low `bytes` bytes of the word at `at` (a whole word may be read: the buffer has slack).
std::uint64_t loadLow(const std::uint8_t* at, int bytes) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return bytes >= 8 ? word : word & ((std::uint64_t{1} << (8 * bytes)) - 1);
}

}  // namespace

void packBoneArrays(const CalculatedFrame& f, std::vector<std::uint8_t>& out) {
  std::uint8_t masks[kMaskCount][kMaskBytes] = {};
  std::uint8_t* carried = masks[0];
  std::uint8_t* globalSame = masks[1];
  std::uint8_t* accelerationTurned = masks[2];
  std::uint8_t* rateTurned = masks[3];
  std::size_t size = sizeof masks;
  for (int b = 0; b < kBoneCount; ++b) {
    const bool data =
        (f.quaternions != nullptr && !zeroBytes(f.quaternions[b], 16)) ||
        (f.accelerations != nullptr && !zeroBytes(f.accelerations[b], 12)) ||
        (f.angularRates != nullptr && !zeroBytes(f.angularRates[b], 12)) ||
        (f.globalQuaternions != nullptr && !zeroBytes(f.globalQuaternions[b], 16)) ||
        (f.globalAccelerations != nullptr && !zeroBytes(f.globalAccelerations[b], 12)) ||
        (f.globalAngularRates != nullptr && !zeroBytes(f.globalAngularRates[b], 12));
    if (!data) continue;
    setBit(carried, b);
    if (f.quaternions != nullptr) size += 16;
    if (f.accelerations != nullptr) size += 12;
    if (f.angularRates != nullptr) size += 12;
    if (f.globalQuaternions != nullptr) {
      if (f.quaternions != nullptr &&
          std::memcmp(f.globalQuaternions[b], f.quaternions[b], 16) == 0) {
        setBit(globalSame, b);
      } else {
        size += 16;
      }
    }
    // A solver-frame vector that is the input's own turned by the input's rotation is left out.
    const auto turnedOrStored = [&](const float(*input)[3], const float(*global)[3],
                                    std::uint8_t* turnedMask) {
      if (global == nullptr) return;
      if (f.quaternions != nullptr && input != nullptr &&
          turnedEquals(f.quaternions[b], input[b], global[b])) {
        setBit(turnedMask, b);
      } else {
        size += 12;
      }
    };
    turnedOrStored(f.accelerations, f.globalAccelerations, accelerationTurned);
    turnedOrStored(f.angularRates, f.globalAngularRates, rateTurned);
  }
  std::vector<std::uint8_t> packed(size);
  Writer w(packed.data());
  w.Put(masks, sizeof masks);
  for (int b = 0; b < kBoneCount; ++b) {
    if (!hasBit(carried, b)) continue;
    if (f.quaternions != nullptr) w.Put(f.quaternions[b], 16);
    if (f.accelerations != nullptr) w.Put(f.accelerations[b], 12);
    if (f.angularRates != nullptr) w.Put(f.angularRates[b], 12);
    if (f.globalQuaternions != nullptr && !hasBit(globalSame, b)) w.Put(f.globalQuaternions[b], 16);
    if (f.globalAccelerations != nullptr && !hasBit(accelerationTurned, b))
      w.Put(f.globalAccelerations[b], 12);
    if (f.globalAngularRates != nullptr && !hasBit(rateTurned, b))
      w.Put(f.globalAngularRates[b], 12);
  }
  out.swap(packed);
}

void unpackBoneArrays(const std::vector<std::uint8_t>& packed, std::uint8_t present,
                      FrameArrays& out) {
  std::memset(out.quaternions, 0, sizeof out.quaternions);
  std::memset(out.accelerations, 0, sizeof out.accelerations);
  std::memset(out.angularRates, 0, sizeof out.angularRates);
  std::memset(out.globalQuaternions, 0, sizeof out.globalQuaternions);
  std::memset(out.globalAccelerations, 0, sizeof out.globalAccelerations);
  std::memset(out.globalAngularRates, 0, sizeof out.globalAngularRates);
  if (packed.empty()) return;
  std::uint8_t masks[kMaskCount][kMaskBytes];
  Reader r(packed.data());
  r.Get(masks, sizeof masks);
  const bool quaternions = (present & kPackedQuaternions) != 0;
  const bool accelerations = (present & kPackedAccelerations) != 0;
  const bool rates = (present & kPackedAngularRates) != 0;
  for (int b = 0; b < kBoneCount; ++b) {
    if (!hasBit(masks[0], b)) continue;
    if (quaternions) r.Get(out.quaternions[b], 16);
    if (accelerations) r.Get(out.accelerations[b], 12);
    if (rates) r.Get(out.angularRates[b], 12);
    if ((present & kPackedGlobalQuaternions) != 0) {
      if (hasBit(masks[1], b)) {
        std::memcpy(out.globalQuaternions[b], out.quaternions[b], 16);
      } else {
        r.Get(out.globalQuaternions[b], 16);
      }
    }
    // A vector left out is the input's own turned by the input's rotation.
    const auto turnedOrRead = [&](std::uint8_t bit, const std::uint8_t* turnedMask,
                                  const float(*input)[3], float(*global)[3]) {
      if ((present & bit) == 0) return;
      if (hasBit(turnedMask, b)) {
        const Eigen::Vector3f t = turned(out.quaternions[b], input[b]);
        std::memcpy(global[b], t.data(), 12);
      } else {
        r.Get(global[b], 12);
      }
    };
    turnedOrRead(kPackedGlobalAccelerations, masks[2], out.accelerations, out.globalAccelerations);
    turnedOrRead(kPackedGlobalAngularRates, masks[3], out.angularRates, out.globalAngularRates);
  }
}

void covarianceUpper(const double* covariance, std::uint64_t* upper) {
  int u = 0;
  for (int row = 0; row < kCovarianceSide; ++row) {
    for (int col = row; col < kCovarianceSide; ++col)
      upper[u++] = bitsOf(covariance[row * kCovarianceSide + col]);
  }
}

void packCovariance(const double* covariance, const std::uint64_t* key,
                    std::vector<std::uint8_t>& out) {
  // Laid out in a scratch block first, each difference written as a whole word and the cursor
  // moved by its significant bytes; the block is then copied into a buffer of the exact size
  // (plus a word of slack, so that the reader may load whole words too).
  std::uint8_t block[kCodeBytes + kCovarianceCells * sizeof(std::uint64_t) + sizeof(std::uint64_t)];
  std::uint8_t* codes = block;
  std::memset(codes, 0, kCodeBytes);
  std::uint8_t* at = block + kCodeBytes;
  int u = 0;
  for (int row = 0; row < kCovarianceSide; ++row) {
    const double* cells = covariance + row * kCovarianceSide;
    for (int col = row; col < kCovarianceSide; ++col, ++u) {
      const std::uint64_t diff = bitsOf(cells[col]) ^ key[u];
      const int bytes = significantBytes(diff);
      codes[u / 2] = static_cast<std::uint8_t>(codes[u / 2] | (bytes << (4 * (u % 2))));
      std::memcpy(at, &diff, sizeof diff);
      at += bytes;
    }
  }
  std::uint8_t* lowerCodes = codes + kUpperCodeBytes;
  int l = 0;
  for (int row = 1; row < kCovarianceSide; ++row) {
    for (int col = 0; col < row; ++col, ++l) {
      const std::uint64_t diff = bitsOf(covariance[row * kCovarianceSide + col]) ^
                                 bitsOf(covariance[col * kCovarianceSide + row]);
      const int code = lowerCode(significantBytes(diff));
      lowerCodes[l / 4] = static_cast<std::uint8_t>(lowerCodes[l / 4] | (code << (2 * (l % 4))));
      std::memcpy(at, &diff, sizeof diff);
      at += lowerBytes(code);
    }
  }
  const auto used = static_cast<std::size_t>(at - block);
  std::vector<std::uint8_t> packed(used + sizeof(std::uint64_t));
  std::memcpy(packed.data(), block, used);
  out.swap(packed);
}

void unpackCovariance(const std::vector<std::uint8_t>& packed, const std::uint64_t* key,
                      double* covariance) {
  const std::uint8_t* codes = packed.data();
  const std::uint8_t* lowerCodes = codes + kUpperCodeBytes;
  const std::uint8_t* at = codes + kCodeBytes;
  int u = 0;
  for (int row = 0; row < kCovarianceSide; ++row) {
    double* cells = covariance + row * kCovarianceSide;
    for (int col = row; col < kCovarianceSide; ++col, ++u) {
      const int bytes = (codes[u / 2] >> (4 * (u % 2))) & 0xF;
      const std::uint64_t bits = loadLow(at, bytes) ^ key[u];
      std::memcpy(&cells[col], &bits, sizeof bits);
      at += bytes;
    }
  }
  int l = 0;
  for (int row = 1; row < kCovarianceSide; ++row) {
    for (int col = 0; col < row; ++col, ++l) {
      const int bytes = lowerBytes((lowerCodes[l / 4] >> (2 * (l % 4))) & 3);
      const std::uint64_t bits =
          loadLow(at, bytes) ^ bitsOf(covariance[col * kCovarianceSide + row]);
      std::memcpy(&covariance[row * kCovarianceSide + col], &bits, sizeof bits);
      at += bytes;
    }
  }
}

}  // namespace ck
