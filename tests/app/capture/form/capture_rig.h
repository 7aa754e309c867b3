// The capture form over a solver layer of the test's own (the real library) and equipment the
// test stands in for: one fake helper per family that notes every command in a shared log, so a
// test reads which device got what, in order. A connect result handed to an equipment makes its
// device actors through the real bridge.
#pragma once

#include <QVector>

#include <algorithm>
#include <functional>

#include <memory>
#include <string>
#include <vector>

#include "capture/capture_layer.h"
#include "fake_equipment.h"
#include "fixtures/solver_layer.h"
#include "tlcore/comm/equipment/drivara_helper.h"
#include "tlcore/comm/equipment/legacy_helper.h"
#include "tlcore/solver/equipment_ext.h"
#include "tlcore/solver/join_sensor_map.h"

namespace capturetest {

using Log = std::vector<std::string>;

class FakeLegacy : public tlcore::comm::LegacyHelper {
 public:
  FakeLegacy(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
  bool Connect() override { return note("connect"); }
  bool StartCalculation() override { return note("start"); }
  bool Sleep() override { return note("sleep"); }
  bool PowerOff() override { return note("power-off"); }
  std::vector<std::uint8_t> GetSensorIds() override { return {}; }
  std::uint32_t GetDataFrequency() override { return 96; }
  void Release() override {}
  tlcore::comm::internal::IODevice* CreateIODevice() override { return nullptr; }
  void DestroyIODevice(tlcore::comm::internal::IODevice*) override {}

 private:
  bool note(const char* what) {
    log_.push_back(name_ + " " + what);
    return true;
  }
  Log& log_;
  std::string name_;
};

class FakeDrivara : public tlcore::comm::DrivaraHelper {
 public:
  FakeDrivara(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
  std::vector<std::uint8_t> sensorIds;
  std::string serial;

  bool QueryHubPid() override { return note("pid"); }
  bool LtsConnect() override { return note("lts-connect"); }
  bool StopTransmission() override { return note("stop"); }
  bool Sleep() override { return note("sleep"); }
  bool PowerOff() override { return note("power-off"); }
  bool Connect() override { return note("connect"); }
  bool StartTransmission() override { return note("start"); }
  std::vector<std::uint8_t> GetSensorIds() override { return sensorIds; }
  std::string GetHubSerialNumber() override { return serial; }

  bool QuerySensorsFirmware() override { return false; }
  bool ConfigCompass(std::uint8_t, const double[9], const double[3]) override { return false; }
  bool CalibrateSensor(std::uint8_t) override { return false; }
  bool StartCompassDataCollection(IAsyncCompassDataDelegate*) override { return false; }
  bool StopCompassDataCollection() override { return false; }
  bool Command0x20000052Then46(IAsyncCompassDataDelegate*) override { return false; }
  bool Command12() override { return false; }
  std::vector<std::uint8_t> GetOnlineSensorIds() override { return {}; }
  bool Command48() override { return false; }
  bool SetAsyncCompassDataDelegate(IAsyncDecodedMotionDelegate*) override { return false; }
  bool ResetAsyncCompassDataDelegate() override { return false; }
  std::uint32_t GetHubCommunicationFrequency() override { return 0; }
  bool QueryHubFirmwareVersion() override { return false; }
  bool QueryHubCommunicationFrequency() override { return false; }
  bool SwitchHubCommunicationFrequency(std::uint8_t, std::uint32_t) override { return false; }
  bool ConfigAllSensorsCommunicationFrequency(std::uint32_t) override { return false; }
  bool Command0x20000030(std::uint8_t) override { return false; }
  bool Command75(std::uint8_t, std::uint8_t) override { return false; }
  bool Command76(std::uint8_t, std::uint8_t) override { return false; }
  bool Command78(std::uint8_t) override { return false; }
  bool Command77(std::uint8_t) override { return false; }
  bool Command79(std::uint8_t, const std::vector<std::uint8_t>&) override { return false; }
  bool ConfigAllSensorsPushbutton(std::uint8_t) override { return false; }
  bool AllSensorsCommand62() override { return false; }
  bool AllSensorsCommand71() override { return false; }
  bool AllSensorsCommand72() override { return false; }
  bool SetSensorMode0(std::uint8_t) override { return false; }
  bool SetSensorMode5(std::uint8_t) override { return false; }
  bool SetSensorMode3(std::uint8_t) override { return false; }
  bool SetSensorMode1(std::uint8_t) override { return false; }
  bool SetSensorMode6(std::uint8_t) override { return false; }
  bool SetSensorMode4(std::uint8_t) override { return false; }
  bool SetSensorMode2(std::uint8_t) override { return false; }
  bool SetSensorMode7(std::uint8_t) override { return false; }
  bool SetAllSensorsMode0() override { return false; }
  bool SetAllSensorsMode5() override { return false; }
  bool SetAllSensorsMode3() override { return false; }
  bool SetAllSensorsMode1() override { return false; }
  bool SetAllSensorsMode6() override { return false; }
  bool SetAllSensorsMode4() override { return false; }
  bool SetAllSensorsMode2() override { return false; }
  bool SetAllSensorsMode7() override { return false; }
  bool SetAllSensorsMode8() override { return false; }
  bool PrepareCalibration() override { return false; }
  bool Command47() override { return false; }
  void Release() override {}
  tlcore::comm::internal::IODevice* CreateIODevice() override { return nullptr; }
  void DestroyIODevice(tlcore::comm::internal::IODevice*) override {}

 private:
  bool note(const char* what) {
    log_.push_back(name_ + " " + what);
    return true;
  }
  Log& log_;
  std::string name_;
};

// The Tamber fake of the bridge tests, its commands copied into the shared log.
class LoggedTamber : public bridgetest::FakeTamberHelper {
 public:
  LoggedTamber(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
  std::string serial;
  bool QueryHubPid() override { return note("pid"); }
  bool Connect(std::uint32_t gyro) override { return note("connect " + std::to_string(gyro)); }
  bool StopTransmission() override { return note("stop"); }
  bool ZeroOut() override { return note("zero-out"); }
  bool PowerOff() override { return note("power-off"); }
  std::string GetHubSerialNumber() override { return serial; }

 private:
  bool note(const std::string& what) {
    log_.push_back(name_ + " " + what);
    return true;
  }
  Log& log_;
  std::string name_;
};

// One device of a family, named in the log, on a serial port (connection type 2) or the network
// (1).
class Device : public tlcore::comm::Equipment {
 public:
  Device(Log& log, int family, const std::string& name, int actors = 1, int connection = 2)
      : legacy(log, name),
        drivara(log, name),
        tamber(log, name),
        actorCount(actors),
        connectionType(connection),
        portName("/dev/" + name) {
    this->family = family;
    Equipment::Initialize();
    if (family == tlcore::comm::kLegacyFamily) helper = &legacy;
    if (family == tlcore::comm::kTamberFamily) helper = &tamber;
    if (family == tlcore::comm::kDrivaraFamily) helper = &drivara;
  }
  ~Device() override { helper = nullptr; }

  int GetConnectionType() override { return connectionType; }
  std::string GetPortName() override { return portName; }
  NetAddress GetNetAddress() override { return address; }
  int GetDataFrequency() override { return 100; }
  std::vector<std::uint8_t> GetSensorIds() override {
    std::vector<std::uint8_t> ids;
    for (std::uint8_t id = 1; id <= 17; ++id) ids.push_back(id);
    return ids;
  }
  int GetActorCount() override { return actorCount; }

  // Hands a plain result to the equipment's listener (the bridge, once made).
  void Report(std::uint32_t require, std::uint32_t result) {
    tlcore::comm::RequireResult r;
    r.require = require;
    r.result = result;
    if (GetDelegate() != nullptr) GetDelegate()->OnRequireResult(&r, this);
  }

  FakeLegacy legacy;
  FakeDrivara drivara;
  LoggedTamber tamber;
  int actorCount;
  int connectionType;
  std::string portName;
  NetAddress address;
};

// The solver layer, the devices and their bridges; the capture layer lists the bridges in the
// order the devices were added.
class CaptureRig {
 public:
  // Legacy and Drivara sensors 1 to 16 on bones 0 to 15 and 17 on Spine2 (bone 18), as the
  // shipped suits; no hub map, so a hub's actor forms no combination.
  CaptureRig() {
    tlcore::solver::JoinSensorMap::BoneToSensor table;
    for (int bone = 0; bone <= 15; ++bone) table[bone] = static_cast<std::uint8_t>(bone + 1);
    table[18] = 17;
    layer.core.SetLegacyJoinSensorMap(tlcore::solver::JoinSensorMap(table));
  }
  ~CaptureRig() {
    for (auto& ext : exts) ext->Destroy();
  }
  CaptureRig(const CaptureRig&) = delete;
  CaptureRig& operator=(const CaptureRig&) = delete;

  // A device with its bridge; with connected, its connect result has made its actors.
  tlcore::EquipmentExt* Add(int family, const std::string& name, bool connected, int actors = 1,
                            int connection = 2) {
    devices.push_back(std::make_unique<Device>(log, family, name, actors, connection));
    exts.push_back(std::make_unique<tlcore::EquipmentExt>());
    tlcore::EquipmentExt* ext = exts.back().get();
    ext->Create(devices.back().get(), &layer.core, &layer.actorSolver, &layer.actors);
    if (connected) Connect(devices.size() - 1);
    return ext;
  }
  // The connect result (or, for a legacy suit, the start of its stream) that makes the actors.
  void Connect(std::size_t i) {
    devices[i]->Report(devices[i]->family == tlcore::comm::kLegacyFamily ? 45 : 1, 0);
  }
  // Loses a device as the bridge does: the listener hears of it, then the bridge goes.
  void Lose(std::size_t i, tlcore::EquipmentsManagerExt::IEquipmentsDelegate* listener) {
    if (listener) listener->OnEquipmentLost(exts[i].get());
    exts[i]->Destroy();
    lost.push_back(exts[i].get());
  }

  capture::CaptureLayer Layer() {
    capture::CaptureLayer captureLayer;
    captureLayer.core = &layer.core;
    captureLayer.actorSolver = &layer.actorSolver;
    captureLayer.actors = &layer.actors;
    captureLayer.equipments = [this] {
      QVector<tlcore::EquipmentExt*> all;
      for (auto& ext : exts) {
        if (std::find(lost.begin(), lost.end(), ext.get()) == lost.end()) all << ext.get();
      }
      return all;
    };
    captureLayer.setEquipmentsDelegate =
        [this](tlcore::EquipmentsManagerExt::IEquipmentsDelegate* d) { equipmentsDelegate = d; };
    captureLayer.startExport = [this] {
      ++exportsStarted;
      return exportFile;
    };
    captureLayer.stopExport = [this] {
      ++exportsStopped;
      if (onStopExport) onStopExport();
    };
    return captureLayer;
  }

  Log log;
  appsolvertest::SolverLayer<> layer;
  std::vector<std::unique_ptr<Device>> devices;
  std::vector<std::unique_ptr<tlcore::EquipmentExt>> exts;
  std::vector<tlcore::EquipmentExt*> lost;
  tlcore::EquipmentsManagerExt::IEquipmentsDelegate* equipmentsDelegate = nullptr;
  // The file the "library" names for its export; empty: it opened none.
  std::string exportFile;
  int exportsStarted = 0;
  int exportsStopped = 0;
  std::function<void()> onStopExport;
};

}  // namespace capturetest
