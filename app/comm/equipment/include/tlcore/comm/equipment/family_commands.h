// The user interface's commands to a device, one table for every caller: each goes through the
// command helper of the device's family (0 legacy suit, 1 Tamber hub, 2 Drivara hub) and is
// posted to the device's I/O thread; its outcome arrives as the equipment's result. Nothing here
// waits. A helper that is not of the family named gets nothing, and so does a null helper.
// GUI thread only, like the equipment.
#pragma once

#include <cstdint>

namespace tlcore {
namespace comm {

class BaseHelper;

// The actor rows' power modes. Mode 0: a Tamber hub stops transmitting (its sleep); mode 1: a
// legacy suit or Drivara hub powers off; mode 2: it sleeps. Every other pair sends nothing.
void sendDevicePowerCommand(BaseHelper* helper, int deviceType, int mode);
// A legacy suit connects again, a Tamber hub connects with this gyro type, a Drivara hub connects
// and starts streaming as at its first connect (LtsConnect). The capture form's connect of one
// free device and its reconnect of an actor.
void reconnectDevice(BaseHelper* helper, int deviceType, std::uint32_t gyroType);
// A Tamber hub zeroes its sensors: true once posted. Other families have no such command: false.
bool zeroOutDevice(BaseHelper* helper, int deviceType);
// Sleep: a legacy suit and a Drivara hub sleep, a Tamber hub stops transmitting. Also what each
// family gets when live capture ends.
void sleepDevice(BaseHelper* helper, int deviceType);
// Power off: a legacy suit and a Drivara hub power off, a Tamber hub powers off and then stops
// transmitting.
void powerOffDevice(BaseHelper* helper, int deviceType);
// When the application's last window closes: a legacy suit sleeps, a Tamber hub stops
// transmitting, a Drivara hub gets nothing.
void lastWindowClosedCommand(BaseHelper* helper, int deviceType);

}  // namespace comm
}  // namespace tlcore
