// The command helper of a Tamber hub (family 1): a hub that collects its sensors' frames, can
// join a Wi-Fi network and stream to a host address, and is reached over a serial port or over
// the local socket the UDP dispatcher feeds. Every queued operation posts one task and returns at
// once (false, posting nothing, before the helper is initialised or once it stops); its outcome
// comes later as one result on the equipment's thread. The reading operations answer at once
// from what the last finished tasks stored.
//
//   helper->Connect(0);          // (1, 0) once the hub streams
//   helper->GetSensors();        // the hub's sensors, in the order it reported them
//
// Threads: every operation on the equipment's thread. The compass, decoded-motion and progress
// delegates are called on the I/O thread. The reading operations return copies taken under the
// helper's lock, so they may be called while a task rebuilds what they read.
#pragma once

#include <QMap>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <string>

#include "tlcore/comm/equipment/base_helper.h"
#include "tlcore/comm/equipment/device_records.h"
#include "tlcore/comm/equipment/net_address.h"

namespace tamber {
struct KMCP_FirmwareBundle;
}

namespace tlcore {
namespace comm {

namespace internal {
class IODevice;
}

// Where a running firmware update is; valid during the progress call only.
struct FirmwareUpdateProgress {
  std::uint8_t unit = 0;  // 0xC0 for the hub, else the sensor the last step concerned
  std::uint32_t stage = 0;
};

class TamberHelper : public BaseHelper {
 public:
  // Compass samples of a running compass collection, on the I/O thread.
  class IAsyncCompassDataDelegate {
   public:
    virtual void OnCompassData(std::uint8_t sensorId, std::uint16_t x, std::uint16_t y,
                               std::uint16_t z) = 0;
    virtual ~IAsyncCompassDataDelegate() = default;
  };
  // Decoded motion while one is set, on the I/O thread: the sensor id, the record's bytes from
  // its twelfth on, and the whole record.
  class IAsyncDecodedMotionDelegate {
   public:
    virtual void OnDecodedMotion(std::uint8_t sensorId, const std::uint8_t* fromTwelfth,
                                 const std::uint8_t* record) = 0;
    virtual ~IAsyncDecodedMotionDelegate() = default;
  };
  // A firmware update's steps and its failure stage, on the I/O thread.
  class IAsyncUpdateFirmwareProgress {
   public:
    virtual void OnUpdateProgress(const FirmwareUpdateProgress* progress, std::uint64_t step,
                                  std::uint64_t total) = 0;
    virtual void OnUpdateFailed(std::uint32_t stage) = 0;
    virtual ~IAsyncUpdateFirmwareProgress() = default;
  };

  int GetFamily() override { return 1; }
  virtual bool QueryHubPid() = 0;
  virtual bool QueryWifiRouterInfo() = 0;
  virtual bool QueryNearbyWifiRouters() = 0;
  virtual bool QueryHostAddress() = 0;
  virtual bool Connect(std::uint32_t gyroMode) = 0;
  // Also sent while the helper stops, when posted before.
  virtual bool StopTransmission() = 0;
  virtual bool SetWifiRouter(const std::string& ssid, const std::string& password) = 0;
  virtual bool SetWifiRouterLong(const std::string& ssid, const std::string& password) = 0;
  // The equipments manager's local address, when set and present on this computer.
  virtual bool SetHostAddressToThisComputer() = 0;
  virtual bool SetHostAddress(const NetAddress& address) = 0;
  virtual bool ConfigCompass(std::uint8_t sensorId, const double matrix[9],
                             const double vector[3]) = 0;
  virtual bool CalibrateSensors() = 0;
  virtual bool PrepareCalibration() = 0;
  virtual bool ZeroOut() = 0;
  virtual bool PowerOff() = 0;
  virtual bool Command0x20000010(std::uint8_t sensorId, IAsyncCompassDataDelegate* delegate) = 0;
  virtual bool Command0x20000013(std::uint8_t sensorId) = 0;
  virtual bool StartCompassDataCollection(IAsyncCompassDataDelegate* delegate,
                                          std::uint32_t value) = 0;
  virtual bool StopCompassDataCollection() = 0;
  virtual bool QuerySensorsInfo() = 0;
  // parts: bit 0 bootloader, bit 1 application. The bundle and the progress object must
  // outlive the task.
  virtual bool UpdateHubFirmware(std::uint32_t parts, tamber::KMCP_FirmwareBundle* bundle,
                                 IAsyncUpdateFirmwareProgress* progress) = 0;
  virtual bool UpdateAllSensorsFirmware(std::uint32_t parts, tamber::KMCP_FirmwareBundle* bundle,
                                        IAsyncUpdateFirmwareProgress* progress) = 0;
  virtual bool UpdateSensorsFirmware(const std::map<KMCP_SENSORID, std::uint32_t>& parts,
                                     tamber::KMCP_FirmwareBundle* bundle,
                                     IAsyncUpdateFirmwareProgress* progress) = 0;
  virtual bool Command48() = 0;
  virtual bool Command55(std::uint32_t value) = 0;
  virtual bool Command66Then67() = 0;
  virtual bool SetAsyncCompassDataDelegate(IAsyncDecodedMotionDelegate* delegate) = 0;
  virtual bool ResetAsyncCompassDataDelegate() = 0;
  // Empty until a query or connect has read it.
  virtual std::string GetHubSerialNumber() = 0;
  // Copies of the hub's sensor records, in the order it reported them.
  virtual std::list<SensorInfo> GetSensors() = 0;
  // Nothing until read.
  virtual std::optional<tamber::KMCP_FIRMWARE_VERSION> GetHubFirmwareVersion() = 0;
  virtual bool QueryHubFirmwareVersion() = 0;
  virtual bool IsTransmitting() = 0;
  virtual bool QuerySensorsAllCorrect() = 0;
  // As the hub reported it to the last connect or sensor query; 0 until then.
  virtual std::uint32_t GetDataFrequency() = 0;
  // Reports (53, 0); sends nothing.
  virtual bool SubmitSensorValueMap(const QMap<KMCP_SENSORID, quint32>& values) = 0;
  // Reports (54, 0) after every task posted before it; sends nothing.
  virtual bool PostCompletionMarker(std::uint8_t unused) = 0;
  virtual bool SetSensorMode0() = 0;
  virtual bool SetSensorMode5(std::uint8_t sensorId) = 0;
  virtual bool SetSensorMode3(std::uint8_t sensorId) = 0;
  virtual bool SetSensorMode1(std::uint8_t sensorId) = 0;
  virtual bool SetSensorMode6(std::uint8_t sensorId) = 0;
  virtual bool SetSensorMode4(std::uint8_t sensorId) = 0;
  virtual bool SetSensorMode2(std::uint8_t sensorId) = 0;
  virtual bool SetSensorMode7() = 0;
  // Waits for the I/O thread and deletes the helper. Not on the I/O thread.
  virtual void Release() = 0;
  virtual internal::IODevice* CreateIODevice() = 0;
  virtual void DestroyIODevice(internal::IODevice* device) = 0;
};

namespace internal {

class TamberHelperImplPrivate;

class TamberHelperImpl : public TamberHelper, public HelperImplCore {
 public:
  // Where SetHostAddressToThisComputer finds the address this computer receives hubs on (the
  // equipments manager's); any thread may call it, the manager sets it.
  using LocalAddressSource = std::function<NetAddress()>;
  static void SetLocalAddressSource(LocalAddressSource source);
  // How the tasks wait their fixed pauses (1500 ms after a mode broadcast, 4000 ms before an
  // update is read back, ...): a real sleep unless a test gives another. Set before Initialize.
  using Pause = std::function<void(int milliseconds)>;
  void SetPause(Pause pause) { pause_ = std::move(pause); }

  TamberHelperImpl();
  ~TamberHelperImpl() override;

  // Creates the private part reporting to `equipment` and starts the I/O thread; once.
  bool Initialize(EquipmentImpl* equipment);

  bool QueryHubPid() override;
  bool QueryWifiRouterInfo() override;
  bool QueryNearbyWifiRouters() override;
  bool QueryHostAddress() override;
  bool Connect(std::uint32_t gyroMode) override;
  bool StopTransmission() override;
  // A ':' or NUL in the SSID, a NUL in the password, or texts too long for the frame are
  // refused with (13, 8), nothing sent.
  bool SetWifiRouter(const std::string& ssid, const std::string& password) override;
  bool SetWifiRouterLong(const std::string& ssid, const std::string& password) override;
  bool SetHostAddressToThisComputer() override;
  bool SetHostAddress(const NetAddress& address) override;
  bool ConfigCompass(std::uint8_t sensorId, const double matrix[9],
                     const double vector[3]) override;
  bool CalibrateSensors() override;
  bool PrepareCalibration() override;
  bool ZeroOut() override;
  bool PowerOff() override;
  bool Command0x20000010(std::uint8_t sensorId, IAsyncCompassDataDelegate* delegate) override;
  bool Command0x20000013(std::uint8_t sensorId) override;
  bool StartCompassDataCollection(IAsyncCompassDataDelegate* delegate,
                                  std::uint32_t value) override;
  bool StopCompassDataCollection() override;
  bool QuerySensorsInfo() override;
  bool UpdateHubFirmware(std::uint32_t parts, tamber::KMCP_FirmwareBundle* bundle,
                         IAsyncUpdateFirmwareProgress* progress) override;
  bool UpdateAllSensorsFirmware(std::uint32_t parts, tamber::KMCP_FirmwareBundle* bundle,
                                IAsyncUpdateFirmwareProgress* progress) override;
  bool UpdateSensorsFirmware(const std::map<KMCP_SENSORID, std::uint32_t>& parts,
                             tamber::KMCP_FirmwareBundle* bundle,
                             IAsyncUpdateFirmwareProgress* progress) override;
  bool Command48() override;
  bool Command55(std::uint32_t value) override;
  bool Command66Then67() override;
  bool SetAsyncCompassDataDelegate(IAsyncDecodedMotionDelegate* delegate) override;
  bool ResetAsyncCompassDataDelegate() override;
  std::string GetHubSerialNumber() override;
  std::list<SensorInfo> GetSensors() override;
  std::optional<tamber::KMCP_FIRMWARE_VERSION> GetHubFirmwareVersion() override;
  bool QueryHubFirmwareVersion() override;
  bool IsTransmitting() override;
  bool QuerySensorsAllCorrect() override;
  std::uint32_t GetDataFrequency() override;
  bool SubmitSensorValueMap(const QMap<KMCP_SENSORID, quint32>& values) override;
  bool PostCompletionMarker(std::uint8_t unused) override;
  bool SetSensorMode0() override;
  bool SetSensorMode5(std::uint8_t sensorId) override { return SetSensorMode(5, sensorId); }
  bool SetSensorMode3(std::uint8_t sensorId) override { return SetSensorMode(3, sensorId); }
  bool SetSensorMode1(std::uint8_t sensorId) override { return SetSensorMode(1, sensorId); }
  bool SetSensorMode6(std::uint8_t sensorId) override { return SetSensorMode(6, sensorId); }
  bool SetSensorMode4(std::uint8_t sensorId) override { return SetSensorMode(4, sensorId); }
  bool SetSensorMode2(std::uint8_t sensorId) override { return SetSensorMode(2, sensorId); }
  bool SetSensorMode7() override;

 private:
  bool SetSensorMode(std::uint8_t mode, std::uint8_t sensorId);
  bool SetWifiRouterText(std::uint32_t code, const std::string& ssid, const std::string& password);

  Pause pause_;
  TamberHelperImplPrivate* tamber_ = nullptr;  // the private part, owned by the core
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
