// The protocol of the Drivara (Pro suit) hub at 0xB0 with its radio-linked sensors: connecting
// and collecting the streaming sensors, hub and sensor queries, sensor modes and compass values.
// It keeps what the hub told it (sensor lists, radio channel, firmware version).
//
// The device's sensor 18 is sensor 163 to the rest of the system: lists from the hub map 18 to
// 163, and an operation given sensor 163 passes 18 as its destination. A destination reaches
// the frame only for codes with the destination flag: of the operations here only ConfigCompass
// has it, so every other command goes to the hub whatever sensor it names.
//
// Threads: the operations run on the helper's I/O thread. The accessors may be called from any
// thread; they copy under a mutex what the I/O thread writes.
#pragma once

#include <array>
#include <functional>
#include <mutex>
#include <vector>

#include "tlcore/comm/protocol/legacy_protocol.h"

namespace tlcore {
namespace comm {
namespace internal {

class DrivaraProtocol : public LegacyProtocol {
 public:
  enum StateBit : std::uint32_t {
    kConnected = 1u << 0,         // a connect was answered
    kSensorsCollected = 1u << 1,  // CollectSensors ran
    kFirmwareKnown = 1u << 4,
    kChannelKnown = 1u << 5,
  };
  static constexpr std::uint8_t kDeviceSpareSensor = 18;
  static constexpr std::uint8_t kSpareSensor = 163;
  static constexpr std::uint32_t kExpectedFrequency = 48;  // frames a second per sensor
  using MotionCallback = std::function<void(const std::uint8_t* frame, std::uint32_t length)>;

  explicit DrivaraProtocol(IODevice* device, MillisecondClock clock = {});

  // Command 8 (Connect) or 7 (LtsConnect, which forgets both sensor lists first), three retries:
  // kSendDataReplied with the online sensors stored, kSendDone when the hub lists none, or as
  // QuerySensorList (a two-step result stores its detail as the sensor count).
  int Connect();
  int LtsConnect();
  // Listens for two seconds, handing every motion frame to `callback`, then stores the sensors
  // that streamed (in increasing order, 163 in the place of 18) and expects 48 frames a second
  // of each; their count.
  std::uint32_t CollectSensors(const MotionCallback& callback = {});
  int StopStream();
  int Command48();
  // Clears the transmitting flag first.
  int Command47();
  int PrepareCalibration();
  int QueryHubCommunicationFrequency();
  int QueryHubFirmwareVersion();
  int QueryHubPid(std::uint8_t sensorId, kmcp::drivara::HubIdentity* identity);
  int QuerySensorsFirmware(std::vector<kmcp::drivara::KMCP_SENSOR_FIRMWARE_VERSION>& versions);
  int SetSensorMode(std::uint8_t sensorId, std::uint8_t mode);
  int SensorCommand43(std::uint8_t sensorId);
  // The all-sensor commands append the ids the hub's reply lists to `ids` (kSendDataReplied).
  int SetAllSensorsMode(std::vector<std::uint8_t>& ids, std::uint8_t mode);
  // Selector 1, 2 or 3: commands 62, 71, 72; any other selector builds no frame.
  int AllSensorsCommand(std::vector<std::uint8_t>& ids, int selector);
  int ConfigAllSensorsPushbutton(std::vector<std::uint8_t>& ids, std::uint8_t mode);
  // `channel`: four bytes, the first a channel letter ('a' is channel 1).
  int ConfigAllSensorsCommunicationFrequency(std::uint32_t channel, std::vector<std::uint8_t>& ids);
  int SwitchHubCommunicationFrequency(std::uint8_t address, std::uint32_t channel);
  // Up to twelve values in one 57-byte frame to the sensor.
  int ConfigCompass(std::uint8_t sensorId, const float* values, std::uint32_t count);
  // The base table with the entries of sensors 18 and 163 exchanged.
  void GetReceivingRates(float rates[255], std::uint8_t first, int count) override;

  std::uint32_t State() const { return state_.load(); }
  bool IsHubChannelKnown() const { return (State() & kChannelKnown) != 0; }
  std::uint32_t HubChannel() const;  // MHz
  std::array<std::uint8_t, 16> HubFirmwareVersion() const;
  std::uint32_t HubFirmwareExtra() const;  // the u32 that follows the version in the reply
  std::vector<std::uint8_t> OnlineSensorIds() const;
  std::vector<std::uint8_t> CollectedSensorIds() const;
  std::uint32_t SensorCount() const;

  // The system's id of a device sensor, and the device's id of a system sensor.
  static std::uint8_t FromDevice(std::uint8_t id) {
    return id == kDeviceSpareSensor ? kSpareSensor : id;
  }
  static std::uint8_t ToDevice(std::uint8_t id) {
    return id == kSpareSensor ? kDeviceSpareSensor : id;
  }

 protected:
  // The hub's compass samples (0x04080000) go to the production delegate.
  bool HandleMessage(std::uint32_t id) override;

 private:
  int ConnectWith(std::uint32_t code);
  // The pattern of the all-sensor commands (to the hub, three retries, the result within 20 s):
  // the data message `dataId`, awaited for `dataTimeout` ms, stays queued on kSendDataReplied.
  int SendCommandAndWaitData(std::uint32_t code, const void* payload, std::uint32_t length,
                             std::uint32_t dataId, int dataTimeout);
  // Decodes and pops the queued id list `dataId`, appending its ids.
  void AppendListedIds(std::uint32_t dataId, std::vector<std::uint8_t>& ids);

  std::atomic<std::uint32_t> state_{0};
  mutable std::mutex mutex_;  // guards the fields below: written on the I/O thread, read anywhere
  std::vector<std::uint8_t> onlineSensorIds_;
  std::vector<std::uint8_t> collectedSensorIds_;
  std::uint32_t sensorCount_ = 0;
  std::array<std::uint8_t, 16> hubFirmwareVersion_{};
  std::uint32_t hubFirmwareExtra_ = 0;
  std::uint32_t hubChannel_ = 0;
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
