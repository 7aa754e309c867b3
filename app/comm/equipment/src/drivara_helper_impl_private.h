// The Drivara hub's half of its helper on the I/O thread: the tasks of every operation, the
// posture stream through the resampler to the equipment's frame listener, compass samples and
// decoded motion to their delegates, and the power gate between sleep or power-off and Stop.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "base_helper_impl_private.h"
#include "tlcore/comm/equipment/drivara_helper.h"
#include "tlcore/comm/protocol/drivara_protocol.h"
#include "tlcore/comm/protocol/posture_resampler.h"

namespace tlcore {
namespace comm {
namespace internal {

// A counting semaphore the sanitizer can see through.
class PowerGate {
 public:
  void Release();
  void Acquire();

 private:
  std::mutex mutex_;  // guards units_
  std::condition_variable available_;
  int units_ = 0;
};

class DrivaraHelperImplPrivate : public BaseHelperImplPrivate,
                                 public Protocol::IMotionDataDelegate,
                                 public Protocol::IProductionDelegate {
 public:
  using CompassDelegate = DrivaraHelper::IAsyncCompassDataDelegate;
  using DecodedMotionDelegate = DrivaraHelper::IAsyncDecodedMotionDelegate;

  DrivaraHelperImplPrivate(DrivaraHelperImpl* owner, EquipmentImpl* equipment);

  // The power gate, then the thread's stop flag (equipment's thread).
  void RequestStop() override;

  // Any thread: copies under the lock.
  std::vector<std::uint8_t> OnlineSensorIds() const;
  std::vector<std::uint8_t> CollectedSensorIds() const;
  std::string HubSerialNumber() const;
  std::uint32_t HubChannel() const;
  // Sets or clears the decoded-motion delegate and switches the protocol's decoding with it.
  void SetDecodedMotionDelegate(DecodedMotionDelegate* delegate);

  // Tasks, on the I/O thread. Sensor addresses are the system's ids (163 for the spare).
  void QuerySensorsFirmware();
  void QueryHubPid();
  void ConfigCompass(std::uint8_t sensorId, const std::vector<double>& values);
  void CalibrateSensor(std::uint8_t sensorId);
  void StartCompassDataCollection(CompassDelegate* delegate);
  void StopCompassDataCollection();
  void Command0x20000052Then46(CompassDelegate* delegate);
  void QueryHubFirmwareVersion();
  void QueryHubCommunicationFrequency();
  void SwitchHubCommunicationFrequency(std::uint8_t address, std::uint32_t channel);
  void ConfigAllSensorsCommunicationFrequency(std::uint32_t channel);
  void Command75(std::uint8_t value, std::uint8_t address);
  void Command76(std::uint8_t address, std::uint8_t sensorId);
  // A command to a sensor with its payload, reported (require, c, address as sent).
  void SensorCommand(std::uint32_t require, std::uint32_t code, std::uint8_t address,
                     std::vector<std::uint8_t> payload);
  // A command to the hub, reported (require, c).
  void HubCommand(std::uint32_t require, std::uint32_t code);
  void ConfigAllSensorsPushbutton(std::uint8_t mode);
  void AllSensorsCommand(int selector);
  void SetSensorMode(std::uint8_t mode, std::uint8_t sensorId);
  void SetAllSensorsMode(std::uint8_t mode);
  void Connect();
  void StartTransmission();
  void LtsConnect();
  void StopTransmission();
  void Sleep();
  void PowerOff();
  void PrepareCalibration();
  void Command47();

  // Protocol delegates, on the I/O thread.
  void OnMotionData(MsgCodec*& codec, const std::uint8_t* frame, std::uint32_t length) override;
  void OnCompassData(MsgCodec*& codec, std::uint8_t sensorId, std::uint16_t x, std::uint16_t y,
                     std::uint16_t z) override;
  void OnDecodedMotion(MsgCodec*& codec, const void* record) override;

 protected:
  IODevice* CreateIODevice() override { return owner_->CreateIODevice(); }
  void DestroyIODevice(IODevice* device) override { owner_->DestroyIODevice(device); }
  std::unique_ptr<Protocol> CreateProtocol(IODevice* device) override;

 private:
  DrivaraProtocol& Drivara() { return static_cast<DrivaraProtocol&>(*protocol_); }
  // The two-second sensor collection; its frames keep the resampler's history current.
  void CollectSensors();
  // Sleep and power-off pass the gate before their command.
  void PassPowerGate();
  // Reports a listed reply as RecvSensorsAllCorrectResult (list, require), else (require, c).
  void ReportListed(std::uint32_t require, int result, const std::vector<std::uint8_t>& ids);

  DrivaraHelperImpl* const owner_;
  std::atomic<CompassDelegate*> compass_{nullptr};              // set by tasks, never cleared
  std::atomic<DecodedMotionDelegate*> decodedMotion_{nullptr};  // set on the caller's thread
  PowerGate powerGate_;
  std::atomic<int> powerTasks_{0};  // nothing raises it: Stop finds it at 0 or finds a unit
  PostureResampler resampler_;      // I/O thread only
  // Guarded by mutex_.
  bool serialValid_ = false;
  char serialLetters_[5] = {};
  std::uint32_t serialNumber_ = 0;
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
