// The family probe: asks whatever answers on a serial port who it is, with the identity query to
// the hub address, and tells a legacy suit, a Tamber hub and a Drivara hub apart. A family is
// reported only when its bit is in the family mask (0x01 legacy, 0x04 Tamber, 0x10 Drivara).
//
//   std::unique_ptr<EquipmentInfo> info = ProbeSerialPort("/dev/pts/3", 0x10);
//   if (info) ...info->family, info->portName...
//
// A probe asks at most three times, 500 ms each, and ends after 3 s in all, so a device that only
// streams cannot hold the probe's thread. Tests give a device that answers more time (ProbeBounds),
// so that a busy machine cannot turn a late answer into none. Runs on any thread; touches only its
// own device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tlcore/comm/io/io_device.h"
#include "tlcore/comm/protocol/protocol.h"

namespace tlcore {
namespace comm {

// What a probe found on a port.
struct EquipmentInfo {
  int family = -1;  // DeviceFamily; -1 until the probe decides
  std::string portName;
};

namespace internal {

constexpr std::uint32_t kLegacyFamilyBit = 0x01;
constexpr std::uint32_t kTamberFamilyBit = 0x04;
constexpr std::uint32_t kDrivaraFamilyBit = 0x10;
constexpr int kProbeAttemptMs = 500;
constexpr int kProbeAttempts = 3;
constexpr std::int64_t kProbeBoundMs = 3000;

// How long a probe waits: each attempt, how many attempts, and the whole probe. The defaults are
// the product's.
struct ProbeBounds {
  int attemptMs = kProbeAttemptMs;
  int attempts = kProbeAttempts;
  std::int64_t boundMs = kProbeBoundMs;
};

// The family of the device on an open transport, or -1 when nothing accepted answered.
int identifyFamily(IODevice* device, std::uint32_t familyMask, MillisecondClock clock = {},
                   const ProbeBounds& bounds = {});

// Opens the port by name, identifies the device and closes the port again: the device's
// family and the port's name, or null.
std::unique_ptr<EquipmentInfo> ProbeSerialPort(const std::string& portName,
                                               std::uint32_t familyMask,
                                               const ProbeBounds& bounds = {});

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
