/*
 * Sends power, reconnect and zero-out requests to one device, choosing the concrete helper class
 * by the device type number. Each request goes through helperOf, which gives null on a type
 * mismatch, a null helper or a failed cast; the request then ends without a call.
 */
#include "host/device_commands.h"

#include "tlcore/comm/equipment/drivara_helper.h"
#include "tlcore/comm/equipment/legacy_helper.h"
#include "tlcore/comm/equipment/tamber_helper.h"

namespace tc = tlcore::comm;

namespace {

constexpr int kLegacyType = 0, kTamberType = 1, kDrivaraType = 2;

template <typename Helper>
Helper* helperOf(tc::BaseHelper* helper, int deviceType, int wanted) {
  return deviceType == wanted ? dynamic_cast<Helper*>(helper) : nullptr;
}

}  // namespace

void sendDevicePowerCommand(tc::BaseHelper* helper, int deviceType, int mode) {
  if (auto* hub = helperOf<tc::TamberHelper>(helper, deviceType, kTamberType)) {
    // A hub takes this branch whatever the mode, so modes 1 and 2 send it nothing; mode 0 likewise
    // sends nothing to the other two types.
    if (mode == 0) hub->StopTransmission();
  } else if (auto* suit = helperOf<tc::LegacyHelper>(helper, deviceType, kLegacyType)) {
    if (mode == 1) suit->PowerOff();
    if (mode == 2) suit->Sleep();
  } else if (auto* drivara = helperOf<tc::DrivaraHelper>(helper, deviceType, kDrivaraType)) {
    if (mode == 1) drivara->PowerOff();
    if (mode == 2) drivara->Sleep();
  }
}

void reconnectDevice(tc::BaseHelper* helper, int deviceType, std::uint32_t gyroType) {
  if (auto* hub = helperOf<tc::TamberHelper>(helper, deviceType, kTamberType)) {
    hub->Connect(gyroType);
  } else if (auto* suit = helperOf<tc::LegacyHelper>(helper, deviceType, kLegacyType)) {
    suit->Connect();
  } else if (auto* drivara = helperOf<tc::DrivaraHelper>(helper, deviceType, kDrivaraType)) {
    // The connect result is what ends the reconnection for whoever waits on it.
    drivara->LtsConnect();
  }
}

bool zeroOutDevice(tc::BaseHelper* helper, int deviceType) {
  auto* hub = helperOf<tc::TamberHelper>(helper, deviceType, kTamberType);
  // False for the other types as well, which SolverBackend::zeroOutActor answers by zeroing in the
  // solver.
  return hub != nullptr && hub->ZeroOut();
}
