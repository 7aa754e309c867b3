// Fixtures of the device list's tests: scripted equipments of every family and connection type
// (a Tamber hub's helper notes each operation with what it sent), the solver layer's extensions
// of them, a frame whose GUI host records status messages and shows its overlays through the GUI
// manager, and a capture link that notes what the list asked of the capture form.
#pragma once

#include <QMessageBox>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scripted_equipment.h"
#include "tlcore/comm/equipment/tamber_helper.h"
#include "tlcore/comm/manager/equipments_manager.h"
#include "tlcore/solver/equipments_manager_ext.h"
#include "tools/capture_link.h"
#include "tools_frame.h"

namespace listtest {

using tlcore::comm::Equipment;
using tlcore::comm::RequireResult;

// One operation asked of a scripted Tamber hub, with the texts it carried.
struct TamberCall {
  std::string name;
  std::string ssid;
  std::string password;
};

// A Tamber hub's helper that notes every operation; SetHostAddressToThisComputer answers
// `hostAddressAvailable`.
class ScriptedTamberHelper : public tlcore::comm::TamberHelper {
 public:
  std::vector<TamberCall> calls;
  std::string serialNumber;
  bool hostAddressAvailable = true;

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const TamberCall& c : calls) names.push_back(c.name);
    return names;
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (const TamberCall& c : calls) n += c.name == name ? 1 : 0;
    return n;
  }

  bool QueryHubPid() override { return Note("QueryHubPid"); }
  bool QueryWifiRouterInfo() override { return Note("QueryWifiRouterInfo"); }
  bool QueryNearbyWifiRouters() override { return Note("QueryNearbyWifiRouters"); }
  bool QueryHostAddress() override { return Note("QueryHostAddress"); }
  bool Connect(std::uint32_t) override { return Note("Connect"); }
  bool StopTransmission() override { return Note("StopTransmission"); }
  bool SetWifiRouter(const std::string& ssid, const std::string& password) override {
    calls.push_back({"SetWifiRouter", ssid, password});
    return true;
  }
  bool SetWifiRouterLong(const std::string& ssid, const std::string& password) override {
    calls.push_back({"SetWifiRouterLong", ssid, password});
    return true;
  }
  bool SetHostAddressToThisComputer() override {
    Note("SetHostAddressToThisComputer");
    return hostAddressAvailable;
  }
  bool SetHostAddress(const NetAddress&) override { return Note("SetHostAddress"); }
  bool ConfigCompass(std::uint8_t, const double[9], const double[3]) override {
    return Note("ConfigCompass");
  }
  bool CalibrateSensors() override { return Note("CalibrateSensors"); }
  bool PrepareCalibration() override { return Note("PrepareCalibration"); }
  bool ZeroOut() override { return Note("ZeroOut"); }
  bool PowerOff() override { return Note("PowerOff"); }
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
  std::string GetHubSerialNumber() override { return serialNumber; }
  std::list<SensorInfo> GetSensors() override { return {}; }
  std::optional<tamber::KMCP_FIRMWARE_VERSION> GetHubFirmwareVersion() override { return {}; }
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
  void Release() override { delete this; }
  tlcore::comm::internal::IODevice* CreateIODevice() override { return nullptr; }
  void DestroyIODevice(tlcore::comm::internal::IODevice*) override {}

 private:
  bool Note(const char* name) {
    calls.push_back({name, {}, {}});
    return true;
  }
};

// An equipment of any family on a serial port (type 2) or the network (type 1), over a scripted
// helper: a Tamber helper for family 1, a Drivara helper otherwise (a legacy suit's helper is
// never asked for anything but its connect).
class ListedEquipment : public Equipment {
 public:
  ListedEquipment(int equipmentFamily, int connectionType, std::string port,
                  NetAddress address = NetAddress())
      : connectionType_(connectionType), port_(std::move(port)), address_(std::move(address)) {
    family = equipmentFamily;
    Initialize();
    if (equipmentFamily == tlcore::comm::kTamberFamily)
      helper = tamber = new ScriptedTamberHelper;
    else
      helper = drivara = new toolstest::ScriptedDrivaraHelper;
  }
  int GetConnectionType() override { return connectionType_; }
  std::string GetPortName() override { return port_; }
  NetAddress GetNetAddress() override { return address_; }

  // Hands the result to the equipment's listener, as the device layer does on the GUI thread.
  void Deliver(const RequireResult& result) {
    if (IDelegate* listener = GetDelegate()) listener->OnRequireResult(&result, this);
  }

  ScriptedTamberHelper* tamber = nullptr;
  toolstest::ScriptedDrivaraHelper* drivara = nullptr;

 private:
  int connectionType_;
  std::string port_;
  NetAddress address_;
};

// The solver layer's extensions of scripted equipments, under a holder that follows a manager
// listing nothing.
class Extensions {
 public:
  Extensions() : manager([] { return tlcore::comm::internal::PortList(); }) {
    holder.Initialize(&manager);
  }
  ~Extensions() { holder.Release(); }

  ListedEquipment& Add(int family, int connectionType, std::string port,
                       NetAddress address = NetAddress()) {
    equipments.push_back(std::make_unique<ListedEquipment>(family, connectionType, std::move(port),
                                                           std::move(address)));
    all.push_back(holder.GetEquipmentExt(equipments.back().get()));
    listed.push_back(all.back());
    return *equipments.back();
  }
  // The extension of the i-th equipment added.
  tlcore::EquipmentExt* Ext(std::size_t i) const { return all[i]; }
  // What the list sees of the holder's equipments.
  std::function<QVector<tlcore::EquipmentExt*>()> Source() {
    return [this] { return listed; };
  }
  // The equipment leaves the holder's list (its extension lives on until the test ends).
  void Unlist(std::size_t i) { listed.removeAll(Ext(i)); }

  tlcore::comm::EquipmentsManager manager;
  tlcore::EquipmentsManagerExt holder;
  std::vector<std::unique_ptr<ListedEquipment>> equipments;
  std::vector<tlcore::EquipmentExt*> all;
  QVector<tlcore::EquipmentExt*> listed;
};

struct StatusMessage {
  QString text;
  int level;
};

// The GUI host of the tools' tests, with the status messages noted and the overlays of the GUI
// manager.
class ListHost : public toolstest::GuiManagerHost {
 public:
  void showStatusMessage(const QString& text, int level, bool, bool) override {
    statusMessages.push_back({text, level});
  }
  void showLoading(QWidget* parent, int x, int y, bool disableParent) override {
    gui.showLoading(parent, x, y, disableParent);
  }
  void hideLoading() override { gui.hideLoading(); }
  bool isSearchingHintShown() override { return gui.isSearchingHintShown(); }
  void hideSearchingHint() override { gui.hideSearchingHint(); }

  std::vector<StatusMessage> statusMessages;
};

class ListFrame {
 public:
  ListFrame() {
    qputenv("XDG_DATA_HOME", home_.path().toLocal8Bit());
    facade_.initialize();
  }
  void drive(std::function<int(QDialog&)> driver) {
    host.dialogDrivers.push_back(std::move(driver));
  }

  ListHost host;

 private:
  QTemporaryDir home_;
  tlsdk::TLApplication facade_{tlsdk::ModuleTable(), &host};
};

// Notes what the list asks of the capture form; installed while it lives.
class RecordingCaptureLink : public tools::ICaptureLink {
 public:
  RecordingCaptureLink() { tools::setCaptureLink(this); }
  ~RecordingCaptureLink() override { tools::setCaptureLink(nullptr); }
  void onChangeDelegate(bool startSearch) override { changes.push_back(startSearch); }
  void SetConnectingEquipment(Equipment* equipment) override { connecting.push_back(equipment); }

  std::vector<bool> changes;
  std::vector<Equipment*> connecting;
};

template <class Result = RequireResult>
Result result(std::uint32_t require, std::uint32_t code) {
  Result r;
  r.require = require;
  r.result = code;
  return r;
}

}  // namespace listtest
