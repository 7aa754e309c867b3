// The actor rows' commands to a device, through the command helper of the device's family (device
// type 0 legacy suit, 1 Tamber hub, 2 Drivara hub). Each helper operation is posted to the device's
// I/O thread and reports through the equipment's results; nothing here waits. A helper that is not
// of the family the type names gets nothing. GUI thread only, like the equipment.
#pragma once

#include <cstdint>

namespace tlcore {
namespace comm {
class BaseHelper;
}
}  // namespace tlcore

// Mode 0: a Tamber hub stops transmitting (its sleep); mode 1: a legacy suit or Drivara hub powers
// off; mode 2: it sleeps. Every other pair sends nothing.
void sendDevicePowerCommand(tlcore::comm::BaseHelper* helper, int deviceType, int mode);
// A legacy suit connects again, a Tamber hub connects with this gyro type, a Drivara hub connects
// and starts streaming as at its first connect.
void reconnectDevice(tlcore::comm::BaseHelper* helper, int deviceType, std::uint32_t gyroType);
// A Tamber hub zeroes its sensors: true once posted. Other families have no such command: false.
bool zeroOutDevice(tlcore::comm::BaseHelper* helper, int deviceType);
