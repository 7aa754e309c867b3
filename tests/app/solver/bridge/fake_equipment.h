// Equipment the bridge tests stand in for: the family, sensor ids, actor count and data rate are
// the test's, and a Tamber hub's helper knows the sensor records the test gives it. Frames reach
// the bridge through the equipment's own frame-listener road.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "kmcp/frame.h"
#include "kmcp/motion_frame.h"
#include "tlcore/comm/equipment/equipment.h"
#include "tlcore/comm/equipment/equipment_impl.h"
#include "tlcore/comm/equipment/tamber_helper.h"

namespace bridgetest {

using Bytes = std::vector<std::uint8_t>;

// A Tamber helper that answers GetSensors from the test's records and notes StopTransmission and
// the commands the actor rows send.
class FakeTamberHelper : public tlcore::comm::TamberHelper {
 public:
  std::vector<SensorInfo> sensors;
  int stopTransmissions = 0;
  // "connect <gyro type>", "zero-out", "power-off", in order.
  std::vector<std::string> commands;

  // Builds a new list on each call, so a test may change `sensors` between two reports and the
  // next query sees the new records.
  std::list<SensorInfo> GetSensors() override {
    return std::list<SensorInfo>(sensors.begin(), sensors.end());
  }
  // Reports success and counts the call, but sends no result of its own; results in a test's log
  // come from elsewhere.
  bool StopTransmission() override {
    ++stopTransmissions;
    return true;
  }

  // Apart from GetSensors, StopTransmission, Connect, ZeroOut and PowerOff, the overrides here
  // return a fixed false, zero, null or empty value and leave no trace. Code that relies on one of
  // them sees a refusal.
  bool QueryHubPid() override { return false; }
  bool QueryWifiRouterInfo() override { return false; }
  bool QueryNearbyWifiRouters() override { return false; }
  bool QueryHostAddress() override { return false; }
  // Logged with its argument, so Connect(2) adds "connect 2". It shares one list with ZeroOut and
  // PowerOff, which lets a test check their order too.
  bool Connect(std::uint32_t gyroType) override {
    commands.push_back("connect " + std::to_string(gyroType));
    return true;
  }
  bool SetWifiRouter(const std::string&, const std::string&) override { return false; }
  bool SetWifiRouterLong(const std::string&, const std::string&) override { return false; }
  bool SetHostAddressToThisComputer() override { return false; }
  bool SetHostAddress(const NetAddress&) override { return false; }
  bool ConfigCompass(std::uint8_t, const double[9], const double[3]) override { return false; }
  bool CalibrateSensors() override { return false; }
  bool PrepareCalibration() override { return false; }
  bool ZeroOut() override {
    commands.push_back("zero-out");
    return true;
  }
  bool PowerOff() override {
    commands.push_back("power-off");
    return true;
  }
  bool Command0x20000010(std::uint8_t, IAsyncCompassDataDelegate*) override { return false; }
  bool Command0x20000013(std::uint8_t) override { return false; }
  bool StartCompassDataCollection(IAsyncCompassDataDelegate*, std::uint32_t) override {
    return false;
  }
  bool StopCompassDataCollection() override { return false; }
  bool QuerySensorsInfo() override { return false; }
  bool UpdateHubFirmware(std::uint32_t, tamber::KMCP_FirmwareBundle*,
                         IAsyncUpdateFirmwareProgress*) override {
    return false;
  }
  bool UpdateAllSensorsFirmware(std::uint32_t, tamber::KMCP_FirmwareBundle*,
                                IAsyncUpdateFirmwareProgress*) override {
    return false;
  }
  bool UpdateSensorsFirmware(const std::map<KMCP_SENSORID, std::uint32_t>&,
                             tamber::KMCP_FirmwareBundle*, IAsyncUpdateFirmwareProgress*) override {
    return false;
  }
  bool Command48() override { return false; }
  bool Command55(std::uint32_t) override { return false; }
  bool Command66Then67() override { return false; }
  bool SetAsyncCompassDataDelegate(IAsyncDecodedMotionDelegate*) override { return false; }
  bool ResetAsyncCompassDataDelegate() override { return false; }
  std::string GetHubSerialNumber() override { return {}; }
  std::optional<tamber::KMCP_FIRMWARE_VERSION> GetHubFirmwareVersion() override {
    return std::nullopt;
  }
  bool QueryHubFirmwareVersion() override { return false; }
  bool IsTransmitting() override { return false; }
  bool QuerySensorsAllCorrect() override { return false; }
  std::uint32_t GetDataFrequency() override { return 0; }
  bool SubmitSensorValueMap(const QMap<KMCP_SENSORID, quint32>&) override { return false; }
  bool PostCompletionMarker(std::uint8_t) override { return false; }
  bool SetSensorMode0() override { return false; }
  bool SetSensorMode5(std::uint8_t) override { return false; }
  bool SetSensorMode3(std::uint8_t) override { return false; }
  bool SetSensorMode1(std::uint8_t) override { return false; }
  bool SetSensorMode6(std::uint8_t) override { return false; }
  bool SetSensorMode4(std::uint8_t) override { return false; }
  bool SetSensorMode2(std::uint8_t) override { return false; }
  bool SetSensorMode7() override { return false; }
  // Does nothing, because the helper is a plain member of FakeEquipment and must not be freed
  // through this call.
  void Release() override {}
  tlcore::comm::internal::IODevice* CreateIODevice() override { return nullptr; }
  void DestroyIODevice(tlcore::comm::internal::IODevice*) override {}
};

// The public fields are read at each call, not fixed at construction, so a test can change ids,
// actor count or rate and report again to play a suit whose setup has changed.
class FakeEquipment : public tlcore::comm::Equipment {
 public:
  FakeEquipment(int family, std::vector<std::uint8_t> ids, int actors, int hz)
      : sensorIds(std::move(ids)), actorCount(actors), frequency(hz) {
    // The parameter hides the member of the same name, so `this->` is needed for the base's field
    // to be set.
    this->family = family;
    Equipment::Initialize();
    // Points into this object, so the helper lives exactly as long as the equipment. For the other
    // families it is not set here, and `tamber` stays out of use.
    if (family == tlcore::comm::kTamberFamily) helper = &tamber;
  }
  // `tamber` is destroyed before the base class destructor runs, so the pointer is cleared first
  // to keep the base from seeing a dead helper.
  ~FakeEquipment() override { helper = nullptr; }

  int GetConnectionType() override { return 2; }
  int GetDataFrequency() override { return frequency; }
  std::vector<std::uint8_t> GetSensorIds() override { return sensorIds; }
  int GetActorCount() override { return actorCount; }
  void GetReceivingRates(float rates[255], std::uint8_t first, int count) override {
    // Ids count from 1 and the array from 0: first 1 and count 19 fill indexes 0 to 18 with 100 to
    // 118. `first` must be at least 1, and the last id at most 255.
    for (int i = 0; i < count; ++i) rates[first - 1 + i] = 100.0f + static_cast<float>(i);
  }

  // Hands a result to the equipment's listener, as the equipment's companion does.
  void Report(std::uint32_t require, std::uint32_t result) {
    // Lives on the stack for the length of the call, so a listener that wants to keep anything
    // must copy it.
    tlcore::comm::RequireResult r;
    r.require = require;
    r.result = result;
    // Without a delegate the result is dropped silently, so a test must obtain the extension
    // before it reports.
    if (GetDelegate() != nullptr) GetDelegate()->OnRequireResult(&r, this);
  }
  // Hands a frame to the frame listener; false when none is attached.
  bool Deliver(const Bytes& frame) {
    // The listener gets a pointer into the caller's bytes, often a temporary from MotionFrame, so
    // it may not keep that pointer after the call.
    return impl->DeliverFrame([&](IAsyncDelegate* listener) {
      listener->OnFrame(frame.data(), static_cast<int>(frame.size()));
    });
  }

  std::vector<std::uint8_t> sensorIds;
  int actorCount;
  int frequency;
  FakeTamberHelper tamber;
};

// A 37-byte motion frame of `sensorId`: two samples, a turn about x, and distinct angular rates
// and accelerations so that a swap of the two would show.
inline Bytes MotionFrame(std::uint8_t sensorId, std::uint16_t sequence = 0) {
  // Zeroed first, so the quaternion parts not set below stay 0.
  kmcp::DecodedMotion motion{};
  motion.sensorId = sensorId;
  motion.sequence = sequence;
  motion.sampleCount = 2;
  for (int s = 0; s < 2; ++s) {
    kmcp::MotionSample& sample = motion.samples[s];
    // 0.8 and 0.6 form a unit quaternion, as 0.64 + 0.36 = 1.
    sample.quaternion[0] = 0.8f;
    sample.quaternion[1] = 0.6f;
    // Differs by sample, as does the second acceleration: sample 0 has 100 and -50, sample 1 has
    // 101 and -51. A test can thus tell which of the two it was handed.
    sample.angularRate[0] = static_cast<std::int16_t>(100 + s);
    sample.angularRate[1] = -200;
    sample.angularRate[2] = 300;
    sample.acceleration[0] = 1000;
    sample.acceleration[1] = static_cast<std::int16_t>(-50 - s);
    sample.acceleration[2] = 7;
  }
  // The buffer gets its full length up front, since the builder writes into memory it is given
  // along with its size.
  Bytes frame(kmcp::kMotionFrameLength);
  kmcp::BuildType9Frame(&motion, frame.data(), static_cast<std::uint32_t>(frame.size()));
  return frame;
}

}  // namespace bridgetest
