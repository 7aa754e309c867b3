// The records the family decoders write (MsgCodecDecode): packed, little-endian, read back by
// copying them into these types. List records are a header followed by `count` entries.
#pragma once

#include <cstdint>

#include "kmcp/motion_frame.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "records are little-endian");

using KMCP_SENSORID = std::uint8_t;

namespace kmcp {

#pragma pack(push, 1)

// 0x01000000: a command-class frame.
struct MessageHead {
  std::uint8_t source;
  std::uint8_t sequence;
};

// 0x02000000 acknowledgement, 0x03000000 result, 0x06000000 production message: frame bytes 3
// and 2, then frame bytes 5 to 10. An acknowledgement is refused when body[5] is not 0; a result
// reads body[3..5]: 0, 0, 0 done; 1, 7, n data follows; 1, 1, x a second result follows.
struct ShortMessage {
  std::uint8_t source;
  std::uint8_t sequence;
  std::uint8_t body[6];
};

// Header of the lists that count in 64 bits.
struct ListHeader {
  std::uint64_t count;
};

// Header of the lists that count in 32 bits.
struct ShortListHeader {
  std::uint32_t count;
};

// 0x04120000 (legacy, l2_wireless, Drivara): the hub's radio channel.
struct RadioChannel {
  std::uint32_t megahertz;  // 2400 + frame byte 7
};

namespace legacy {

// 0x0400B000: the receiver's reply of sub-type 0.
struct ReceiverReply {
  std::uint32_t source;
  std::uint16_t values[3];  // frame bytes 9, 8, 7
};

// 0x0471B000: a ShortListHeader, then one entry per 3-byte group.
struct SensorVersionEntry {
  std::uint32_t sensorId;
  std::uint16_t high;  // group byte 2 >> 4
  std::uint16_t low;   // group byte 1 >> 4
  std::uint16_t raw;   // group byte 1
};

// 0x04720000: a ShortListHeader, then one entry per 3-byte group.
struct SensorStateEntry {
  std::uint32_t sensorId;
  std::uint32_t zero;
  std::uint16_t state;  // group byte 2 >> 5
};

// 0x06090000: a production message whose byte 8 is 9.
struct ProductionCode {
  std::uint32_t source;
  std::uint32_t code;  // (frame byte 10 & 31) x 256 + frame byte 9
  std::uint16_t kind;  // frame byte 10 >> 5
};

// The legacy sensor list 0x04700000 is a ListHeader and one id byte per sensor.

}  // namespace legacy

namespace l2_wireless {

// 0x04150000: the hub's identity.
struct HubIdentity {
  char letters[5];  // frame bytes 15, 14, 13, 12, 11
  std::uint8_t reserved[3];
  std::uint32_t serial;  // frame bytes 7-10
};

}  // namespace l2_wireless

namespace tamber {

// A firmware version of four parts compared in order; three frame bytes b0 b1 b2 hold it as
// (b1 >> 4, b0 >> 4, b0 & 15, b2).
struct FirmwareVersionParts {
  std::uint16_t parts[4];
};

// 0x04010000: the hub's two firmware versions (frame bytes 7-9, then 10-12).
struct KMCP_FIRMWARE_VERSION {
  std::uint8_t source;
  FirmwareVersionParts first;
  FirmwareVersionParts second;
};

// 0x04090000.
struct SourceValues {
  std::uint8_t source;
  std::uint16_t values[3];  // frame bytes 7-12
};

// 0x040B0000.
struct TwelveValues {
  std::uint8_t source;
  std::uint64_t count;      // always 12
  std::uint8_t values[48];  // twelve 4-byte values from frame byte 7
};

// 0x04150000: the hub's identity, three letters and two more characters, and a serial number.
struct HubIdentity {
  std::uint8_t source;
  char letters[5];       // frame bytes 15, 14, 13, 12, 11: "CKH.." or "KCH.."
  std::uint32_t serial;  // frame bytes 7-10
};

// 0x04160000: the hub firmware update key.
struct UpdateKey {
  std::uint8_t bytes[16];
};

// 0x04180000 (SSID, password) and 0x04190000 (address, port): a pointer to the second text,
// then both texts, each terminated.
struct TextPair {
  const char* second;
  // char texts[]: the first text from here
};

// 0x04210000: a compass sample of a sensor.
struct CompassSample {
  KMCP_SENSORID sensorId;
  std::uint16_t field[3];   // frame bytes 19-24
  std::uint16_t values[6];  // frame bytes 7-18
};

// 0x04300000 and 0x0B300000: a ListHeader, then one entry per Wi-Fi router the hub sees.
struct RouterEntry {
  char name[33];
  std::uint16_t first;
  std::int16_t signal;
  std::uint16_t protection;  // 0xFFFF when the frame has none
};

// 0x04400000 and 0x04500000.
struct Value {
  std::uint32_t value;
};

// 0x04510000.
struct BytesAndValue {
  std::uint8_t bytes[16];
  std::uint32_t value;
};

// 0x0471C000: a ListHeader, then one entry per sensor.
struct SensorFirmwareEntry {
  KMCP_SENSORID sensorId;
  FirmwareVersionParts first;
  FirmwareVersionParts second;
};

// 0x04730000 (a ListHeader first) and 0x047C0000 (a ScanHeader first): one entry per sensor.
struct SensorSerialEntry {
  KMCP_SENSORID sensorId;
  char prefix[3];  // "CKS"
  char letters[2];
  std::uint32_t serial;
};

// 0x047C0000.
struct ScanHeader {
  std::uint32_t frequency;  // the value that follows the groups
  std::uint64_t count;
};

// 0x04750000, 0x04770000, 0x04790000: a ListHeader, then byte pairs.
struct BytePair {
  std::uint8_t first;
  std::uint8_t second;
};

// 0x047A0000: a ListHeader, then one entry per sensor.
struct SensorValueEntry {
  KMCP_SENSORID sensorId;
  std::uint32_t value;
};

// -1, 0 or 1 when a is earlier than, the same as or later than b, part by part.
int CompareFirmwareVersion(const FirmwareVersionParts& a, const FirmwareVersionParts& b);
FirmwareVersionParts UnpackFirmwareVersion(const std::uint8_t bytes[3]);

}  // namespace tamber

namespace drivara {

// A Drivara version of five parts from three bytes b0 b1 b2: (b1 >> 4, b0 >> 4, b0 & 15, b2,
// b1 & 15).
struct VersionParts {
  std::uint8_t parts[5];
};

// 0x0401B000 (from a frame of exactly 21 bytes).
struct KMCP_PCDRIVARA_FIRMWARE_VERSION {
  std::uint8_t source;
  VersionParts first;     // frame bytes 16-18
  VersionParts second;    // frame bytes 13-15
  VersionParts third;     // frame bytes 7-9
  std::uint8_t extra[3];  // frame bytes 10-12
  std::uint8_t reserved[2];
};

// 0x0471B000: a ShortListHeader, then one entry per 13-byte group.
struct KMCP_SENSOR_FIRMWARE_VERSION {
  KMCP_SENSORID sensorId;
  VersionParts first;     // group bytes 10-12
  VersionParts second;    // group bytes 7-9
  VersionParts third;     // group bytes 1-3
  std::uint8_t extra[3];  // group bytes 4-6
  std::uint8_t reserved[2];
};

// 0x04080000: a compass sample.
struct CompassSample {
  std::uint8_t source;
  std::uint8_t reserved;
  std::uint16_t values[3];  // frame bytes 7-12
};

// 0x04150000: the hub's identity.
struct HubIdentity {
  std::uint8_t source;
  std::uint8_t reserved[3];
  char letters[5];  // frame bytes 15, 14, 13, 12, 11: "KCH.."
  std::uint8_t reserved2[3];
  std::uint32_t serial;  // frame bytes 7-10
};

VersionParts UnpackVersion(const std::uint8_t bytes[3]);

// 0x04730000, 0x04790000, 0x047A0000, 0x047C0000 are a ListHeader and one id byte per sensor.

}  // namespace drivara

namespace l2_wired {

// 0x04800000: the receiver's status. The layout is this codec's own: frame bytes 7-11 identity,
// 12-15 serial, 16-19 value, 20-22 and 23-25 versions (as tamber), 26-29 and 30-33 values.
struct ReceiverStatus {
  char identity[5];
  std::uint8_t reserved[3];
  std::uint32_t serial;
  std::uint32_t value;
  tamber::FirmwareVersionParts firmware;
  tamber::FirmwareVersionParts hardware;
  std::uint32_t values[2];
  std::uint32_t reserved2;
};

// 0x04940000: a ShortListHeader, then one entry per 10-byte group (id, three versions).
struct SensorVersionsEntry {
  std::uint16_t sensorId;
  tamber::FirmwareVersionParts versions[3];
};

// 0x04950000: a ShortListHeader, then one entry per 10-byte group, aligned as the receiver's
// tools expect.
struct SensorInfoEntry {
  std::uint8_t sensorId;
  std::uint8_t reserved[3];
  std::uint32_t value;
  std::uint8_t bytes[5];
  std::uint8_t reserved2[3];
};

// 0x12000000: DecodeType18Frame's values with the time code of the frame counter (120 frames
// a second).
struct CompactMotion {
  std::uint32_t counter;
  std::uint8_t sensorId;
  std::uint8_t flags[3];
  float quaternion[4];
  float angularRate[3];
  float acceleration[3];
  std::uint8_t status;
  std::uint8_t reserved[3];
  std::uint16_t hours, minutes, seconds, frames;
  std::uint32_t reserved2;
};

// 0x09000001 of this family: the decoded motion, then bytes the receiver reserves (zero).
struct DecodedMotionEx {
  DecodedMotion motion;
  std::uint8_t reserved[24];
};

}  // namespace l2_wired

#pragma pack(pop)

static_assert(sizeof(ShortMessage) == 8, "");
static_assert(sizeof(legacy::ReceiverReply) == 10, "");
static_assert(sizeof(legacy::SensorVersionEntry) == 10, "");
static_assert(sizeof(legacy::SensorStateEntry) == 10, "");
static_assert(sizeof(legacy::ProductionCode) == 10, "");
static_assert(sizeof(l2_wireless::HubIdentity) == 12, "");
static_assert(sizeof(tamber::KMCP_FIRMWARE_VERSION) == 17, "");
static_assert(sizeof(tamber::SourceValues) == 7, "");
static_assert(sizeof(tamber::TwelveValues) == 57, "");
static_assert(sizeof(tamber::HubIdentity) == 10, "");
static_assert(sizeof(tamber::TextPair) == 8, "");
static_assert(sizeof(tamber::CompassSample) == 19, "");
static_assert(sizeof(tamber::RouterEntry) == 39, "");
static_assert(sizeof(tamber::BytesAndValue) == 20, "");
static_assert(sizeof(tamber::SensorFirmwareEntry) == 17, "");
static_assert(sizeof(tamber::SensorSerialEntry) == 10, "");
static_assert(sizeof(tamber::ScanHeader) == 12, "");
static_assert(sizeof(tamber::SensorValueEntry) == 5, "");
static_assert(sizeof(drivara::KMCP_PCDRIVARA_FIRMWARE_VERSION) == 21, "");
static_assert(sizeof(drivara::KMCP_SENSOR_FIRMWARE_VERSION) == 21, "");
static_assert(sizeof(drivara::CompassSample) == 8, "");
static_assert(sizeof(drivara::HubIdentity) == 16, "");
static_assert(sizeof(l2_wired::ReceiverStatus) == 44, "");
static_assert(sizeof(l2_wired::SensorVersionsEntry) == 26, "");
static_assert(sizeof(l2_wired::SensorInfoEntry) == 16, "");
static_assert(sizeof(l2_wired::CompactMotion) == 64, "");
static_assert(sizeof(l2_wired::DecodedMotionEx) == 91, "");

}  // namespace kmcp
