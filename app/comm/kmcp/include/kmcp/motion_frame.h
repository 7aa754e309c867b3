// Motion frames. A 37-byte type-9 frame carries two samples of one sensor: frame bytes 4-35 are
// sixteen little-endian words w0..w15 (the high byte of w15 is the CRC), and w0..w14 form one
// bit stream, most significant bit first:
//
//   bits      sample A                 bits      sample B
//   0-44      quaternion x, y, z       117-161   quaternion x, y, z     (bits 15..1, 15 each)
//   45-80     angular rate x, y, z     164-199   angular rate x, y, z   (12 bits each)
//   81-116    acceleration x, y, z     200-235   acceleration x, y, z   (12 bits each)
//   162, 163  w of A, w of B negative
//   w14 bits 0, 1, 2, 3: bit 0 of A's x, y, z and of B's x; w15 bits 0, 1: bit 0 of B's y, z;
//   w15 bits 2-4 and 5-7: A's and B's x, y, z negative.
//
// The quaternion travels as 16-bit magnitudes of x, y, z (65000 is 1) with their signs and the
// sign of w; w is rebuilt from the unit length. The angular rate field v reads trunc(16 v 0.1)
// degrees per second; the acceleration field is the accelerometer's signed count. These are the
// meanings the solver library gives the same bits. Packing is the exact inverse of unpacking, so
// a frame decoded and built again is the same frame.
#pragma once

#include <cstdint>

namespace kmcp {

#pragma pack(push, 1)

struct MotionSample {
  std::int16_t angularRate[3];   // degrees per second
  float quaternion[4];           // w, x, y, z; unit length
  std::int16_t acceleration[3];  // accelerometer counts
};

// 0x09000001, the decoded motion record: samples A at offset 11 and B at offset 39.
struct DecodedMotion {
  std::uint8_t sensorId;
  std::uint16_t sequence;
  std::uint64_t sampleCount;  // always 2
  MotionSample samples[2];
};

#pragma pack(pop)

static_assert(sizeof(MotionSample) == 28, "");
static_assert(sizeof(DecodedMotion) == 67, "");

// Frame bytes 4-34 (the payload words without the CRC byte) from two samples, and back.
constexpr int kMotionPayloadLength = 31;
void PackMotionPayload(const MotionSample& a, const MotionSample& b,
                       std::uint8_t payload[kMotionPayloadLength]);
void UnpackMotionPayload(const std::uint8_t payload[kMotionPayloadLength], MotionSample* a,
                         MotionSample* b);

// Writes the 37-byte type-9 frame of a decoded motion record (sequence and sensor id from the
// record). Returns 37 with a null output or size 0, 0 when the size is below 37 or the record's
// sample count is not 2, else 37 after writing.
std::uint32_t BuildType9Frame(const void* record, void* out, std::uint32_t size);

// Reads a 28-byte compact motion frame (type 18). Returns 1 when a pointer is null, 2 when the
// start, type or end byte is wrong or the sensor id is outside 1..21, else 0.
int DecodeType18Frame(const std::uint8_t* frame, std::uint32_t* counter, std::uint8_t* sensorId,
                      float quaternion[4], float angularRate[3], float acceleration[3],
                      std::uint8_t flags[3], std::uint8_t* status);

}  // namespace kmcp
