// The raw recording file: "RAW", the writer's version, the record time, the avatar count, the
// record size, the suit type, one block per avatar with its set-up, then the 38-byte records of
// the device packets as they arrived. Little-endian, fields back to back.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "ck/base/byte_io.h"
#include "ck/base/library_version.h"
#include "ck/output/avatar_setup_record.h"
#include "ck/solving/plausible_records.h"

namespace ck {

constexpr char kRawMagic[3] = {'R', 'A', 'W'};
constexpr int kRawRecordSize = 38;        // the packet and the index of its avatar
constexpr int kRawPacketRecordSize = 37;  // older files: the bare packet
constexpr int kRawAvatarIndexOffset = 37;
constexpr int kRawFrameIdOffset = 2;
constexpr int kRawSensorIdOffset = 3;
constexpr int kRawMaxAvatars = 20;
constexpr int kRawMaxProps = 7;
// Calibration samples the body model keeps per bone and pose.
constexpr int kRawMaxSamplesStanding = 100;  // poses 0 and 1
constexpr int kRawMaxSamplesBent = 200;      // poses 2 and 3
constexpr int kRawMaxFrequency = kMaxDataFrequency;
constexpr int kIntegralStateSize = static_cast<int>(sizeof(IntegralState));

// Milliseconds / 4, second, minute, hour, day, month, then the year as u16.
struct RawRecordTimeBytes {
  std::uint8_t bytes[8] = {};
};

// The record time of a moment of the local clock.
RawRecordTimeBytes makeRawRecordTime(int year, int month, int day, int hour, int minute, int second,
                                     int millisecond);
// The record time of now.
RawRecordTimeBytes makeRawRecordTime();

// What a recording's header describes besides the avatar blocks.
struct RawHeaderFields {
  LibraryVersion version;
  RawRecordTimeBytes recordTime;
  int avatarCount = 0;
  int recordSize = kRawRecordSize;
  int suitType = 0;
};

// The header up to and including the suit type (31 bytes).
void appendRawHeaderStart(ByteWriter& out, const RawHeaderFields& fields);

// One avatar block in the current layout, from a set-up record.
void appendRawAvatarBlock(ByteWriter& out, const AvatarSetupRecord& record);

}  // namespace ck
