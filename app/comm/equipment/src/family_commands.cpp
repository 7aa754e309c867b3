/*
 * Translates general device commands into the calls that each helper family offers. Every function
 * tries the families in turn through a checked cast and acts on the one that matches, so a null
 * helper, an unknown type or a helper that doesn't fit its type ends in no command. The families
 * differ in what they support, and the results of the helpers' calls are dropped except in
 * zeroOutDevice.
 */
#include "tlcore/comm/equipment/family_commands.h"

#include "tlcore/comm/equipment/drivara_helper.h"
#include "tlcore/comm/equipment/equipment.h"
#include "tlcore/comm/equipment/legacy_helper.h"
#include "tlcore/comm/equipment/tamber_helper.h"

namespace tlcore {
namespace comm {

namespace {

template <typename Helper>
Helper* helperOf(BaseHelper* helper, int deviceType, int wanted) {
  // Both the type number and the object's real class must agree; dynamic_cast also turns a null
  // helper into null.
  return deviceType == wanted ? dynamic_cast<Helper*>(helper) : nullptr;
}

LegacyHelper* legacyOf(BaseHelper* helper, int type) {
  return helperOf<LegacyHelper>(helper, type, kLegacyFamily);
}
TamberHelper* tamberOf(BaseHelper* helper, int type) {
  return helperOf<TamberHelper>(helper, type, kTamberFamily);
}
DrivaraHelper* drivaraOf(BaseHelper* helper, int type) {
  return helperOf<DrivaraHelper>(helper, type, kDrivaraFamily);
}

}  // namespace

// The modes don't overlap between families: 0 acts only on a Tamber hub, 1 and 2 only on the other
// two. Mode 2, for example, puts a legacy suit to sleep and does nothing to a Tamber hub.
void sendDevicePowerCommand(BaseHelper* helper, int deviceType, int mode) {
  if (auto* hub = tamberOf(helper, deviceType)) {
    if (mode == 0) hub->StopTransmission();
  } else if (auto* suit = legacyOf(helper, deviceType)) {
    if (mode == 1) suit->PowerOff();
    if (mode == 2) suit->Sleep();
  } else if (auto* drivara = drivaraOf(helper, deviceType)) {
    if (mode == 1) drivara->PowerOff();
    if (mode == 2) drivara->Sleep();
  }
}

void reconnectDevice(BaseHelper* helper, int deviceType, std::uint32_t gyroType) {
  if (auto* hub = tamberOf(helper, deviceType)) {
    // Only this family takes the gyro type; the others ignore the argument.
    hub->Connect(gyroType);
  } else if (auto* suit = legacyOf(helper, deviceType)) {
    suit->Connect();
  } else if (auto* drivara = drivaraOf(helper, deviceType)) {
    // The connect result is what ends the reconnection for whoever waits on it.
    drivara->LtsConnect();
  }
}

bool zeroOutDevice(BaseHelper* helper, int deviceType) {
  TamberHelper* hub = tamberOf(helper, deviceType);
  // False also covers the families that have no such command.
  return hub != nullptr && hub->ZeroOut();
}

void sleepDevice(BaseHelper* helper, int deviceType) {
  if (auto* hub = tamberOf(helper, deviceType)) {
    hub->StopTransmission();
  } else if (auto* suit = legacyOf(helper, deviceType)) {
    suit->Sleep();
  } else if (auto* drivara = drivaraOf(helper, deviceType)) {
    drivara->Sleep();
  }
}

void powerOffDevice(BaseHelper* helper, int deviceType) {
  if (auto* hub = tamberOf(helper, deviceType)) {
    hub->PowerOff();
    hub->StopTransmission();
  } else if (auto* suit = legacyOf(helper, deviceType)) {
    suit->PowerOff();
  } else if (auto* drivara = drivaraOf(helper, deviceType)) {
    drivara->PowerOff();
  }
}

// Unlike sleepDevice, this sends a Drivara hub nothing.
void lastWindowClosedCommand(BaseHelper* helper, int deviceType) {
  if (auto* hub = tamberOf(helper, deviceType)) {
    hub->StopTransmission();
  } else if (auto* suit = legacyOf(helper, deviceType)) {
    suit->Sleep();
  }
}

}  // namespace comm
}  // namespace tlcore
