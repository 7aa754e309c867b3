// The plain records that helpers report and that queued signals carry between the I/O thread and
// the thread of the equipment: sensor ids, the Tamber hub's sensors and Wi-Fi networks, and the
// firmware versions of both hub families.
#pragma once

#include <QMetaType>
#include <QVector>
#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "kmcp/records.h"

using KDWORD = std::uint32_t;
using KUINT32 = std::uint32_t;

// The records under the names the device layer gives them.
namespace tamber {
// A hub's or a sensor's two firmware versions as the hub lists them: the bootloader's, then the
// application's (the reply 0x04010000 holds them after its source byte).
struct KMCP_FIRMWARE_VERSION {
  ::kmcp::tamber::FirmwareVersionParts bootloader;
  ::kmcp::tamber::FirmwareVersionParts application;
};
static_assert(sizeof(KMCP_FIRMWARE_VERSION) == 16, "the hub's 16 version bytes");
using ::kmcp::tamber::CompareFirmwareVersion;
using ::kmcp::tamber::FirmwareVersionParts;
}  // namespace tamber
namespace drivara {
using KMCP_PCDRIVARA_FIRMWARE_VERSION = ::kmcp::drivara::KMCP_PCDRIVARA_FIRMWARE_VERSION;
using KMCP_SENSOR_FIRMWARE_VERSION = ::kmcp::drivara::KMCP_SENSOR_FIRMWARE_VERSION;
}  // namespace drivara

// One sensor known to a Tamber hub.
struct SensorInfo {
  enum Flag : std::uint32_t { kVersionReceived = 1u << 0, kSerialReceived = 1u << 1 };
  std::uint32_t flags = 0;
  tamber::KMCP_FIRMWARE_VERSION version{};
  std::string serial;  // "%c%c%c%c%c%.6d"
  KMCP_SENSORID sensorId = 0;
};

// One Wi-Fi network that a Tamber hub sees.
struct WifiInfo {
  std::string ssid;
  std::uint32_t firstValue = 0;     // carried unchanged
  std::int32_t signalStrength = 0;  // dBm
  std::uint32_t protection = 0;     // non-zero: the network wants a password
};

namespace tlcore {
namespace comm {
// Registers every type the equipment's reports carry under the names their signals use; once is
// enough, more calls do no harm.
void RegisterDeviceRecordTypes();
}  // namespace comm
}  // namespace tlcore

Q_DECLARE_METATYPE(SensorInfo)
Q_DECLARE_METATYPE(WifiInfo)
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(std::list<WifiInfo>)
Q_DECLARE_METATYPE(std::list<SensorInfo>)
Q_DECLARE_METATYPE(std::list<KMCP_SENSORID>)
Q_DECLARE_METATYPE(tamber::KMCP_FIRMWARE_VERSION)
Q_DECLARE_METATYPE(drivara::KMCP_PCDRIVARA_FIRMWARE_VERSION)
Q_DECLARE_METATYPE(drivara::KMCP_SENSOR_FIRMWARE_VERSION)
Q_DECLARE_METATYPE(QVector<drivara::KMCP_SENSOR_FIRMWARE_VERSION>)
