// Command codes and the command table. A code's low 16 bits select a row of the table, which
// fixes the frame type and six header bytes; two flag bits put the caller's payload and
// destination into the frame, and each family's generator adds a few rules of its own.
#pragma once

#include <cstdint>

namespace kmcp {

constexpr std::uint32_t kCommandRowMask = 0xFFFF;
constexpr std::uint32_t kCommandDestinationFlag = 1u << 29;  // the caller's destination: byte 4
constexpr std::uint32_t kCommandPayloadFlag = 1u << 30;      // the caller's payload: from byte 7
constexpr std::uint32_t kCommandCompassFlag = 1u << 31;      // carried, never tested

constexpr int kCommandRowCount = 83;

struct CommandRow {
  std::uint8_t frameType;  // 1, 7, 10 or 16
  std::uint8_t zero;
  std::uint8_t header[6];  // what they become depends on the frame type
};

// The row of the table, or null outside 0..82.
const CommandRow* FindCommandRow(std::uint32_t row);

// The codes the system sends, by what they do.
enum CommandCode : std::uint32_t {
  kCmdPowerOff = 0,
  kCmdStartStream = 2,
  kCmdLtsConnect = 7,
  kCmdConnect = 8,  // also the legacy sensor query
  kCmdSleep = 12,
  kCmdHubChannelQuery = 14,
  kCmdHubChannelSwitch = 15,
  kCmdCompassValues = 0xE0000011,
  kCmdStopStream = 18,
  kCmdCompassFollowUp = 0x20000015,
  kCmdWifiRouterQuery = 22,
  kCmdSetWifiRouter = 23,
  kCmdHostAddressQuery = 24,
  kCmdSetHostAddress = 25,
  kCmdHubFirmwareQuery = 26,
  kCmdFirmwareUpdateStart = 27,
  kCmdFirmwareBlock = 0x4000001C,
  kCmdFirmwareUpdateTarget = 29,
  kCmdUpdateKeyQuery = 30,
  kCmdIdentityQuery = 32,
  kCmdIdentityProbe = 0x20000020,
  kCmdSensorMode = 38,
  kCmdSensorFirmwareQuery = 39,
  kCmdStopTamber = 47,
  kCmdAllSensorsMode = 53,
  kCmdSetWifiRouterLong = 68,
  kCmdCompassData = 0x20000052,
};

}  // namespace kmcp
