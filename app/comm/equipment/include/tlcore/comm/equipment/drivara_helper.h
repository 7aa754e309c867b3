// The command helper of a Drivara hub (family 2, the Kinode Pro hub and its radio-linked
// sensors). Every queued operation posts one task and returns at once; its outcome comes later as
// one result on the equipment's thread. The device's sensor 18 is 163 everywhere else: an
// operation given 163 sends 18, ids that arrive as 18 are handed on as 163, and results carry
// the id as sent.
//
//   helper->LtsConnect();        // (1, 0) after the two-second sensor collection
//   helper->GetSensorIds();      // the sensors that streamed during it
//   // resampled steps at 120 a second reach the equipment's frame listener
//
// Threads: every operation on the equipment's thread. The reads copy, under the private part's
// lock, what tasks wrote on the I/O thread; the delegates given here are called on the I/O thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tlcore/comm/equipment/base_helper.h"

namespace tlcore {
namespace comm {

namespace internal {
class IODevice;
}

class DrivaraHelper : public BaseHelper {
 public:
  // Compass samples of a running compass calibration, on the I/O thread.
  class IAsyncCompassDataDelegate {
   public:
    virtual void OnCompassData(std::uint8_t sensorId, std::uint16_t x, std::uint16_t y,
                               std::uint16_t z) = 0;
    virtual ~IAsyncCompassDataDelegate() = default;
  };
  // Decoded motion, on the I/O thread, while one is set: the sensor id and the record's two
  // samples (kmcp::MotionSample[2]).
  class IAsyncDecodedMotionDelegate {
   public:
    virtual void OnDecodedMotion(std::uint8_t sensorId, const std::uint8_t* samples) = 0;
    virtual ~IAsyncDecodedMotionDelegate() = default;
  };

  int GetFamily() override { return 2; }
  virtual bool QuerySensorsFirmware() = 0;
  virtual bool QueryHubPid() = 0;
  virtual bool ConfigCompass(std::uint8_t sensorId, const double matrix[9],
                             const double vector[3]) = 0;
  virtual bool CalibrateSensor(std::uint8_t sensorId) = 0;
  virtual bool NoOperation6() { return true; }
  virtual bool NoOperation7() { return true; }
  virtual bool StartCompassDataCollection(IAsyncCompassDataDelegate* delegate) = 0;
  virtual bool StopCompassDataCollection() = 0;
  virtual bool Command0x20000052Then46(IAsyncCompassDataDelegate* delegate) = 0;
  virtual bool Command12() = 0;
  virtual std::vector<std::uint8_t> GetOnlineSensorIds() = 0;
  virtual bool Command48() = 0;
  virtual bool NoOperation14() { return false; }
  virtual bool SetAsyncCompassDataDelegate(IAsyncDecodedMotionDelegate* delegate) = 0;
  virtual bool ResetAsyncCompassDataDelegate() = 0;
  virtual std::string GetHubSerialNumber() = 0;
  virtual std::uint32_t GetHubCommunicationFrequency() = 0;
  virtual bool QueryHubFirmwareVersion() = 0;
  virtual bool QueryHubCommunicationFrequency() = 0;
  virtual bool SwitchHubCommunicationFrequency(std::uint8_t address, std::uint32_t channel) = 0;
  virtual bool ConfigAllSensorsCommunicationFrequency(std::uint32_t channel) = 0;
  virtual bool Command0x20000030(std::uint8_t address) = 0;
  // Values 0 to 3 only; any other returns false and sends nothing.
  virtual bool Command75(std::uint8_t value, std::uint8_t address) = 0;
  virtual bool Command76(std::uint8_t address, std::uint8_t sensorId) = 0;
  virtual bool Command78(std::uint8_t address) = 0;
  virtual bool Command77(std::uint8_t address) = 0;
  virtual bool Command79(std::uint8_t address, const std::vector<std::uint8_t>& payload) = 0;
  virtual bool ConfigAllSensorsPushbutton(std::uint8_t mode) = 0;
  virtual bool AllSensorsCommand62() = 0;
  virtual bool AllSensorsCommand71() = 0;
  virtual bool AllSensorsCommand72() = 0;
  virtual bool SetSensorMode0(std::uint8_t sensorId) = 0;
  virtual bool SetSensorMode5(std::uint8_t sensorId) = 0;
  virtual bool SetSensorMode3(std::uint8_t sensorId) = 0;
  virtual bool SetSensorMode1(std::uint8_t sensorId) = 0;
  virtual bool SetSensorMode6(std::uint8_t sensorId) = 0;
  virtual bool SetSensorMode4(std::uint8_t sensorId) = 0;
  virtual bool SetSensorMode2(std::uint8_t sensorId) = 0;
  virtual bool SetSensorMode7(std::uint8_t sensorId) = 0;
  virtual bool SetAllSensorsMode0() = 0;
  virtual bool SetAllSensorsMode5() = 0;
  virtual bool SetAllSensorsMode3() = 0;
  virtual bool SetAllSensorsMode1() = 0;
  virtual bool SetAllSensorsMode6() = 0;
  virtual bool SetAllSensorsMode4() = 0;
  virtual bool SetAllSensorsMode2() = 0;
  virtual bool SetAllSensorsMode7() = 0;
  virtual bool SetAllSensorsMode8() = 0;
  virtual bool Connect() = 0;
  virtual bool StartTransmission() = 0;
  virtual bool LtsConnect() = 0;
  virtual bool StopTransmission() = 0;
  // Also sent while the helper stops, when posted before.
  virtual bool Sleep() = 0;
  virtual bool PowerOff() = 0;
  // The sensors seen streaming during the last two-second collection.
  virtual std::vector<std::uint8_t> GetSensorIds() = 0;
  virtual bool PrepareCalibration() = 0;
  virtual bool Command47() = 0;
  // Waits for the I/O thread and deletes the helper. Not on the I/O thread.
  virtual void Release() = 0;
  virtual internal::IODevice* CreateIODevice() = 0;
  virtual void DestroyIODevice(internal::IODevice* device) = 0;
};

namespace internal {

class DrivaraHelperImplPrivate;

class DrivaraHelperImpl : public DrivaraHelper, public HelperImplCore {
 public:
  static constexpr std::uint32_t kDataFrequency = 120;  // resampled steps a second

  DrivaraHelperImpl();
  ~DrivaraHelperImpl() override;

  // Creates the private part reporting to `equipment` and starts the I/O thread; once.
  bool Initialize(EquipmentImpl* equipment);
  std::uint32_t GetDataFrequency() const { return HasPrivatePart() ? kDataFrequency : 0; }

  bool QuerySensorsFirmware() override;
  bool QueryHubPid() override;
  bool ConfigCompass(std::uint8_t sensorId, const double matrix[9],
                     const double vector[3]) override;
  bool CalibrateSensor(std::uint8_t sensorId) override;
  bool StartCompassDataCollection(IAsyncCompassDataDelegate* delegate) override;
  bool StopCompassDataCollection() override;
  bool Command0x20000052Then46(IAsyncCompassDataDelegate* delegate) override;
  bool Command12() override;
  std::vector<std::uint8_t> GetOnlineSensorIds() override;
  bool Command48() override;
  bool SetAsyncCompassDataDelegate(IAsyncDecodedMotionDelegate* delegate) override;
  bool ResetAsyncCompassDataDelegate() override;
  std::string GetHubSerialNumber() override;
  std::uint32_t GetHubCommunicationFrequency() override;
  bool QueryHubFirmwareVersion() override;
  bool QueryHubCommunicationFrequency() override;
  bool SwitchHubCommunicationFrequency(std::uint8_t address, std::uint32_t channel) override;
  bool ConfigAllSensorsCommunicationFrequency(std::uint32_t channel) override;
  bool Command0x20000030(std::uint8_t address) override;
  bool Command75(std::uint8_t value, std::uint8_t address) override;
  bool Command76(std::uint8_t address, std::uint8_t sensorId) override;
  bool Command78(std::uint8_t address) override;
  bool Command77(std::uint8_t address) override;
  bool Command79(std::uint8_t address, const std::vector<std::uint8_t>& payload) override;
  bool ConfigAllSensorsPushbutton(std::uint8_t mode) override;
  bool AllSensorsCommand62() override;
  bool AllSensorsCommand71() override;
  bool AllSensorsCommand72() override;
  bool SetSensorMode0(std::uint8_t sensorId) override { return SetSensorMode(0, sensorId); }
  bool SetSensorMode5(std::uint8_t sensorId) override { return SetSensorMode(5, sensorId); }
  bool SetSensorMode3(std::uint8_t sensorId) override { return SetSensorMode(3, sensorId); }
  bool SetSensorMode1(std::uint8_t sensorId) override { return SetSensorMode(1, sensorId); }
  bool SetSensorMode6(std::uint8_t sensorId) override { return SetSensorMode(6, sensorId); }
  bool SetSensorMode4(std::uint8_t sensorId) override { return SetSensorMode(4, sensorId); }
  bool SetSensorMode2(std::uint8_t sensorId) override { return SetSensorMode(2, sensorId); }
  bool SetSensorMode7(std::uint8_t sensorId) override { return SetSensorMode(7, sensorId); }
  bool SetAllSensorsMode0() override { return SetAllSensorsMode(0); }
  bool SetAllSensorsMode5() override { return SetAllSensorsMode(5); }
  bool SetAllSensorsMode3() override { return SetAllSensorsMode(3); }
  bool SetAllSensorsMode1() override { return SetAllSensorsMode(1); }
  bool SetAllSensorsMode6() override { return SetAllSensorsMode(6); }
  bool SetAllSensorsMode4() override { return SetAllSensorsMode(4); }
  bool SetAllSensorsMode2() override { return SetAllSensorsMode(2); }
  bool SetAllSensorsMode7() override { return SetAllSensorsMode(7); }
  bool SetAllSensorsMode8() override { return SetAllSensorsMode(8); }
  bool Connect() override;
  bool StartTransmission() override;
  bool LtsConnect() override;
  bool StopTransmission() override;
  bool Sleep() override;
  bool PowerOff() override;
  std::vector<std::uint8_t> GetSensorIds() override;
  bool PrepareCalibration() override;
  bool Command47() override;

 private:
  bool SetSensorMode(std::uint8_t mode, std::uint8_t sensorId);
  bool SetAllSensorsMode(std::uint8_t mode);
  bool AllSensorsCommand(int selector);

  DrivaraHelperImplPrivate* drivara_ = nullptr;  // the private part, owned by the core
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
