// A Kinode Pro hub the tools' tests script: its helper notes every operation asked of it (and may
// refuse one), and the test hands results to whoever listens to the equipment, on the GUI thread,
// as the device layer does.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tlcore/comm/equipment/drivara_helper.h"
#include "tlcore/comm/equipment/equipment.h"
#include "tlcore/comm/equipment/require_result.h"

namespace toolstest {

using tlcore::comm::Equipment;
using tlcore::comm::RequireResult;

// Notes each call by name; an operation named in `refused` returns false.
class ScriptedDrivaraHelper : public tlcore::comm::DrivaraHelper {
 public:
  // The arguments of one SwitchHubCommunicationFrequency call, since `calls` holds names alone.
  struct HubSwitch {
    std::uint8_t address;
    std::uint32_t frequency;
  };

  // Names in the order the operations were asked, refused ones included. The plain getters,
  // Release and the IODevice pair leave no entry here.
  std::vector<std::string> calls;
  // Matched exactly against the string a method hands to Call. A name stays refused until the test
  // removes it, and listing it twice changes nothing.
  std::vector<std::string> refused;
  std::vector<HubSwitch> hubSwitches;
  std::vector<std::uint32_t> sensorSwitches;
  // Both GetSensorIds and GetOnlineSensorIds answer with this list, so a test cannot make the two
  // differ.
  std::vector<std::uint8_t> sensorIds;
  // The last ConfigCompass: sensor id, then the 9 matrix and 3 offset values.
  std::vector<double> compass;
  // Every ConfigCompass's sensor id, in order.
  std::vector<std::uint8_t> compassSensors;
  // The delegate the last StartCompassDataCollection was given.
  IAsyncCompassDataDelegate* compassDelegate = nullptr;

  bool QueryHubCommunicationFrequency() override { return Call("QueryHubCommunicationFrequency"); }
  // The arguments are stored before Call decides the answer, so a refused switch still adds an
  // entry here and in `calls`. The n-th entry of hubSwitches therefore belongs to the n-th
  // "SwitchHubCommunicationFrequency" in `calls`.
  bool SwitchHubCommunicationFrequency(std::uint8_t address, std::uint32_t frequency) override {
    hubSwitches.push_back({address, frequency});
    return Call("SwitchHubCommunicationFrequency");
  }
  bool ConfigAllSensorsCommunicationFrequency(std::uint32_t frequency) override {
    sensorSwitches.push_back(frequency);
    return Call("ConfigAllSensorsCommunicationFrequency");
  }
  bool ConfigCompass(std::uint8_t sensorId, const double matrix[9],
                     const double vector[3]) override {
    // assign drops the previous call's values, so `compass` has 13 entries after each call: the id
    // at 0, the matrix at 1 to 9, the vector at 10 to 12. For sensor 4, compass[0] is 4.0 and
    // compass[10] is vector[0].
    compass.assign(1, sensorId);
    compass.insert(compass.end(), matrix, matrix + 9);
    compass.insert(compass.end(), vector, vector + 3);
    compassSensors.push_back(sensorId);
    return Call("ConfigCompass");
  }
  bool LtsConnect() override { return Call("LtsConnect"); }
  bool Sleep() override { return Call("Sleep"); }
  bool PowerOff() override { return Call("PowerOff"); }
  std::vector<std::uint8_t> GetSensorIds() override { return sensorIds; }
  // The helper deletes itself, so it must come from a plain `new`, and pointers to it dangle
  // afterwards.
  void Release() override { delete this; }

  // Every other operation: noted, and refused unless the test allows it.
  bool QuerySensorsFirmware() override { return Call("QuerySensorsFirmware"); }
  bool QueryHubPid() override { return Call("QueryHubPid"); }
  bool CalibrateSensor(std::uint8_t) override { return Call("CalibrateSensor"); }
  bool StartCompassDataCollection(IAsyncCompassDataDelegate* delegate) override {
    // Kept even when the start is refused, and left in place by StopCompassDataCollection, so a
    // non-null pointer does not prove that a collection is running.
    compassDelegate = delegate;
    return Call("StartCompassDataCollection");
  }
  bool StopCompassDataCollection() override { return Call("StopCompassDataCollection"); }
  bool Command0x20000052Then46(IAsyncCompassDataDelegate*) override {
    return Call("Command0x20000052Then46");
  }
  bool Command12() override { return Call("Command12"); }
  std::vector<std::uint8_t> GetOnlineSensorIds() override { return sensorIds; }
  bool Command48() override { return Call("Command48"); }
  bool SetAsyncCompassDataDelegate(IAsyncDecodedMotionDelegate*) override {
    return Call("SetAsyncCompassDataDelegate");
  }
  bool ResetAsyncCompassDataDelegate() override { return Call("ResetAsyncCompassDataDelegate"); }
  // Fixed answers that are not noted: an empty serial number here and frequency 0 below. Tests
  // give a frequency through a delivered result instead, see hubFrequency.
  std::string GetHubSerialNumber() override { return {}; }
  std::uint32_t GetHubCommunicationFrequency() override { return 0; }
  bool QueryHubFirmwareVersion() override { return Call("QueryHubFirmwareVersion"); }
  bool Command0x20000030(std::uint8_t) override { return Call("Command0x20000030"); }
  bool Command75(std::uint8_t, std::uint8_t) override { return Call("Command75"); }
  bool Command76(std::uint8_t, std::uint8_t) override { return Call("Command76"); }
  bool Command78(std::uint8_t) override { return Call("Command78"); }
  bool Command77(std::uint8_t) override { return Call("Command77"); }
  bool Command79(std::uint8_t, const std::vector<std::uint8_t>&) override {
    return Call("Command79");
  }
  bool ConfigAllSensorsPushbutton(std::uint8_t) override {
    return Call("ConfigAllSensorsPushbutton");
  }
  bool AllSensorsCommand62() override { return Call("AllSensorsCommand62"); }
  bool AllSensorsCommand71() override { return Call("AllSensorsCommand71"); }
  bool AllSensorsCommand72() override { return Call("AllSensorsCommand72"); }
  // The eight single-sensor modes share one name: Count("SetSensorMode") adds them up and one
  // entry in `refused` refuses them all. Neither the mode nor the sensor id is recorded.
  bool SetSensorMode0(std::uint8_t) override { return Call("SetSensorMode"); }
  bool SetSensorMode5(std::uint8_t) override { return Call("SetSensorMode"); }
  bool SetSensorMode3(std::uint8_t) override { return Call("SetSensorMode"); }
  bool SetSensorMode1(std::uint8_t) override { return Call("SetSensorMode"); }
  bool SetSensorMode6(std::uint8_t) override { return Call("SetSensorMode"); }
  bool SetSensorMode4(std::uint8_t) override { return Call("SetSensorMode"); }
  bool SetSensorMode2(std::uint8_t) override { return Call("SetSensorMode"); }
  bool SetSensorMode7(std::uint8_t) override { return Call("SetSensorMode"); }
  // Likewise one name for the nine all-sensor modes, distinct from the single-sensor name, so the
  // two groups are counted and refused separately.
  bool SetAllSensorsMode0() override { return Call("SetAllSensorsMode"); }
  bool SetAllSensorsMode5() override { return Call("SetAllSensorsMode"); }
  bool SetAllSensorsMode3() override { return Call("SetAllSensorsMode"); }
  bool SetAllSensorsMode1() override { return Call("SetAllSensorsMode"); }
  bool SetAllSensorsMode6() override { return Call("SetAllSensorsMode"); }
  bool SetAllSensorsMode4() override { return Call("SetAllSensorsMode"); }
  bool SetAllSensorsMode2() override { return Call("SetAllSensorsMode"); }
  bool SetAllSensorsMode7() override { return Call("SetAllSensorsMode"); }
  bool SetAllSensorsMode8() override { return Call("SetAllSensorsMode"); }
  bool Connect() override { return Call("Connect"); }
  bool StartTransmission() override { return Call("StartTransmission"); }
  bool StopTransmission() override { return Call("StopTransmission"); }
  bool PrepareCalibration() override { return Call("PrepareCalibration"); }
  bool Command47() override { return Call("Command47"); }
  // There is no device behind the helper, so creating gives null and destroying has nothing to
  // free.
  tlcore::comm::internal::IODevice* CreateIODevice() override { return nullptr; }
  void DestroyIODevice(tlcore::comm::internal::IODevice*) override {}

  // Counts exact matches, refused calls included: with `calls` holding Connect, Sleep, Connect,
  // Count("Connect") is 2.
  int Count(const std::string& name) const {
    int n = 0;
    for (const std::string& call : calls) n += call == name ? 1 : 0;
    return n;
  }

 private:
  // The name is noted before `refused` is searched, so a test can see that an operation was
  // attempted even though it got false. With `refused` empty, each operation that comes through
  // here is accepted.
  bool Call(const std::string& name) {
    calls.push_back(name);
    for (const std::string& r : refused) {
      if (r == name) return false;
    }
    return true;
  }
};

// A serial equipment of a family (the Kinode Pro hub's, 2, by default) over a scripted helper.
class ScriptedEquipment : public Equipment {
 public:
  explicit ScriptedEquipment(int equipmentFamily = tlcore::comm::kDrivaraFamily,
                             int connectionType = 2)
      : connectionType_(connectionType) {
    // `family` belongs to the base class, so it is assigned in the body and not in the initializer
    // list.
    family = equipmentFamily;
    Initialize();
    // Two pointers to one object: `helper` is what the code under test uses through the base
    // class, `scripted` keeps the concrete type so that tests reach the notes without a cast.
    helper = scripted = new ScriptedDrivaraHelper;
  }
  int GetConnectionType() override { return connectionType_; }

  // Hands the result to the equipment's listener, as the device layer does on the GUI thread.
  void Deliver(const RequireResult& result) {
    // The listener runs before Deliver returns and gets the address of the caller's object, which
    // may be a temporary, so it must copy whatever it needs later. With no listener set the result
    // is dropped.
    if (IDelegate* listener = GetDelegate()) listener->OnRequireResult(&result, this);
  }

  // Not a second owner: it is valid only as long as the helper has not been released.
  ScriptedDrivaraHelper* scripted;

 private:
  int connectionType_;
};

// Works for any default-constructible type with `require` and `result` fields, so derived results
// can be filled in further by the caller. Mind the order of the two numbers: the request comes
// first, then the code.
template <class Result = RequireResult>
Result result(std::uint32_t require, std::uint32_t code) {
  Result r;
  r.require = require;
  r.result = code;
  return r;
}

// A hub-frequency result: code 0, require 58, the frequency.
inline tlcore::comm::DrivaraHubCommunicationFrequency hubFrequency(std::uint32_t megahertz) {
  auto r = result<tlcore::comm::DrivaraHubCommunicationFrequency>(58, 0);
  // The frequency goes in unconverted: hubFrequency(2401) gives require 58, result 0 and channel
  // 2401.
  r.channel = megahertz;
  return r;
}

// The sensors whose channel switch failed (require 60).
inline tlcore::comm::ConfigAllDrivaraCommunicationFrequencyFailedResult failedSensors(
    std::vector<std::uint8_t> ids) {
  // The code stays 0 although sensors failed; the failure is told by the list. failedSensors({3,
  // 7}) gives require 60, result 0 and the sensors 3 and 7.
  auto r = result<tlcore::comm::ConfigAllDrivaraCommunicationFrequencyFailedResult>(60, 0);
  r.sensors.assign(ids.begin(), ids.end());
  return r;
}

}  // namespace toolstest
