// The result objects an equipment's listener receives, one per finished operation, on the thread
// that owns the equipment. A listener tells them apart by Type() and reads `require` to know
// which operation finished; a result lives only during the call that delivers it.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "tlcore/comm/equipment/device_records.h"
#include "tlcore/comm/equipment/net_address.h"

namespace tlcore {
namespace comm {

class RequireResult {
 public:
  virtual ~RequireResult() = default;
  virtual int Type() const { return 1; }

  std::uint32_t result = 0;   // 0 success, else the failure code reported
  std::uint32_t require = 0;  // the operation answered
  KMCP_SENSORID sensorId = 0;
};

class HubPidResult : public RequireResult {
 public:
  int Type() const override { return 0; }
  const std::string& GetPid() const { return pid; }
  std::string pid;
};

class HostAddressResult : public RequireResult {
 public:
  int Type() const override { return 2; }
  NetAddress netAddress;
};

class WifiRouterInfoResult : public RequireResult {
 public:
  int Type() const override { return 3; }
  std::string ssid;
  std::string password;
};

class NearbyWifiRoutersResult : public RequireResult {
 public:
  int Type() const override { return 4; }
  std::list<WifiInfo> wifiInfos;
};

class SensorsCorrectResult : public RequireResult {
 public:
  int Type() const override { return 5; }
  std::list<KMCP_SENSORID> vUnpassSensors;
};

class HubFirmwareVersionResult : public RequireResult {
 public:
  int Type() const override { return 6; }
  tamber::KMCP_FIRMWARE_VERSION hubVersion{};
};

class SensorsAllCorrectResult : public RequireResult {
 public:
  int Type() const override { return 8; }
  std::map<KMCP_SENSORID, KDWORD> mUnpassSensors;
};

class SensorsAllCorrectResult2 : public RequireResult {
 public:
  int Type() const override { return 9; }
  std::list<KMCP_SENSORID> sensors;
  std::uint32_t code = 0;
};

class SensorsInfoResult : public RequireResult {
 public:
  int Type() const override { return 10; }
  std::list<SensorInfo> t_list;
};

class DrivaraSensorsFirmwareResult : public RequireResult {
 public:
  int Type() const override { return 11; }
  std::vector<drivara::KMCP_SENSOR_FIRMWARE_VERSION> versions;
};

class DrivaraHubCommunicationFrequency : public RequireResult {
 public:
  int Type() const override { return 12; }
  KDWORD channel = 0;
};

class ConfigAllDrivaraCommunicationFrequencyFailedResult : public RequireResult {
 public:
  int Type() const override { return 13; }
  std::list<KMCP_SENSORID> sensors;
};

class ConfigAllSensorsPushbuttonFailed : public RequireResult {
 public:
  int Type() const override { return 14; }
  std::list<KMCP_SENSORID> sensors;
};

class DrivaraHubFirmwareVersioResult : public RequireResult {
 public:
  int Type() const override { return 15; }
  drivara::KMCP_PCDRIVARA_FIRMWARE_VERSION hubVersion{};
};

}  // namespace comm
}  // namespace tlcore
