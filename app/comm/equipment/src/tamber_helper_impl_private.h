// The Tamber hub's half of its helper on the I/O thread: the tasks of every operation, what the
// hub reported (serial, firmware version, data frequency, host address, sensor records), raw
// frames to the equipment's frame listener, compass samples and decoded motion to their
// delegates, and the hub's restarts, which end the stream to the listener.
//
// Threads: tasks and delegate calls on the I/O thread. `mutex_` (the base's) guards the cached
// state below, which only the I/O thread writes; the readers copy it under the lock from the
// equipment's thread.
#pragma once

#include <atomic>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base_helper_impl_private.h"
#include "tamber_firmware_updater.h"
#include "tlcore/comm/equipment/tamber_helper.h"
#include "tlcore/comm/protocol/tamber_protocol.h"

namespace tlcore {
namespace comm {
namespace internal {

class TamberHelperImplPrivate : public BaseHelperImplPrivate,
                                public Protocol::IMotionDataDelegate,
                                public Protocol::IProductionDelegate,
                                public Protocol::IDelegate,
                                public FirmwareUpdateTarget {
 public:
  using CompassDelegate = TamberHelper::IAsyncCompassDataDelegate;
  using DecodedMotionDelegate = TamberHelper::IAsyncDecodedMotionDelegate;
  using Progress = TamberHelper::IAsyncUpdateFirmwareProgress;

  TamberHelperImplPrivate(TamberHelperImpl* owner, EquipmentImpl* equipment,
                          TamberHelperImpl::Pause pause);
  ~TamberHelperImplPrivate() override;

  // Any thread: copies under the lock.
  std::string HubSerialNumber() const;
  std::list<SensorInfo> Sensors() const;
  std::optional<tamber::KMCP_FIRMWARE_VERSION> HubFirmwareVersion() const;
  std::uint32_t DataFrequency() const;
  bool Transmitting() const;
  void SetDecodedMotionDelegate(DecodedMotionDelegate* delegate);

  // Tasks, on the I/O thread.
  void QueryHubPid();
  void QueryWifiRouterInfo();
  void QueryNearbyWifiRouters();
  void QueryHostAddress();
  void Connect(std::uint32_t gyroMode);
  void StopTransmission(std::uint32_t require);
  void SetWifiRouter(const std::string& ssid, const std::string& password);
  void SetWifiRouterLong(const std::string& ssid, const std::string& password);
  void SetHostAddress(const NetAddress& address);
  void ConfigCompass(std::uint8_t sensorId, const std::vector<double>& values);
  void CalibrateSensors();
  void PrepareCalibration();
  void ZeroOut();
  void Command0x20000010(std::uint8_t sensorId, CompassDelegate* delegate);
  void Command0x20000013(std::uint8_t sensorId);
  void StartCompassDataCollection(CompassDelegate* delegate, std::uint32_t value);
  void StopCompassDataCollection();
  void QuerySensorsInfo();
  void UpdateHubFirmware(std::uint32_t parts, const tamber::KMCP_FirmwareBundle* bundle,
                         Progress* progress, std::optional<std::uint32_t> keyBytes);
  void UpdateSensorsFirmware(const std::map<std::uint8_t, std::uint32_t>& parts,
                             const tamber::KMCP_FirmwareBundle* bundle, Progress* progress,
                             std::optional<std::uint32_t> keyBytes);
  // Every sensor the helper knows, each with `parts`.
  void UpdateAllSensorsFirmware(std::uint32_t parts, const tamber::KMCP_FirmwareBundle* bundle,
                                Progress* progress, std::optional<std::uint32_t> keyBytes);
  void Command48();
  void Command55(std::uint32_t value);
  void Command66Then67();
  void QueryHubFirmwareVersion();
  void QuerySensorsAllCorrect();
  void SetSensorMode0();
  void SetSensorMode(std::uint8_t mode, std::uint8_t sensorId);
  void SetSensorMode7();
  // Reports (require, 0) with nothing sent.
  void ReportDone(std::uint32_t require);
  // Reports (require, 8) with nothing sent: the operation could not be sent as asked.
  void ReportRefused(std::uint32_t require);

  // Protocol delegates, on the I/O thread.
  void OnMotionData(MsgCodec*& codec, const std::uint8_t* frame, std::uint32_t length) override;
  void OnCompassData(MsgCodec*& codec, std::uint8_t sensorId, std::uint16_t x, std::uint16_t y,
                     std::uint16_t z) override;
  void OnDecodedMotion(MsgCodec*& codec, const void* record) override;
  void OnProductionMessage(std::uint32_t code) override;

  // FirmwareUpdateTarget, on the I/O thread.
  TamberProtocol& UpdateProtocol() override { return Tamber(); }
  void Pause(int milliseconds) override;
  void ForgetHubFirmwareVersion() override;
  void KeepHubFirmwareVersion(const tamber::KMCP_FIRMWARE_VERSION& version) override;
  void MergeSensorVersions(const std::vector<kmcp::tamber::SensorFirmwareEntry>& list) override;

 protected:
  IODevice* CreateIODevice() override;
  void DestroyIODevice(IODevice* device) override;
  std::unique_ptr<Protocol> CreateProtocol(IODevice* device) override;

 private:
  enum StateBit : std::uint32_t {
    kSerialKnown = 1u << 0,
    kFrequencyKnown = 1u << 4,
    kFirmwareKnown = 1u << 5,
  };

  TamberProtocol& Tamber() { return static_cast<TamberProtocol&>(*protocol_); }
  // Runs `run` with the protocol, or reports (require, 8) without one.
  void WithTamber(std::uint32_t require, const std::function<void(TamberProtocol&)>& run);
  void ClearSensors();
  void MergeSerials(const std::vector<kmcp::tamber::SensorSerialEntry>& list);
  // The record of `id` (appended when new); under the lock.
  SensorInfo& SensorRecord(std::uint8_t id);
  void KeepFrequency(std::uint32_t frequency);
  std::uint32_t State() const;
  std::vector<std::uint8_t> SensorIds() const;

  TamberHelperImpl* const owner_;
  TamberHelperImpl::Pause pause_;
  std::atomic<CompassDelegate*> compass_{
      nullptr};  // set and cleared by tasks, read on the I/O thread
  std::atomic<DecodedMotionDelegate*> decodedMotion_{nullptr};  // set on the caller's thread
  bool connecting_ = false;  // I/O thread only: a Connect task runs
  // Guarded by mutex_.
  std::uint32_t state_ = 0;
  kmcp::tamber::HubIdentity hubIdentity_{};
  std::vector<SensorInfo> sensors_;
  NetAddress hostAddress_;
  std::uint32_t dataFrequency_ = 0;
  tamber::KMCP_FIRMWARE_VERSION hubFirmware_{};
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
