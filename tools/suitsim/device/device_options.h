// What the simulated device is and how it misbehaves: a legacy receiver or a Drivara hub, its
// identity, the sensors it streams, and the faults it shows on request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace suitsim {

enum class DeviceKind { Legacy, Drivara };

// A fault shown to the commands the device takes for `command` (a name from hostCommandNames(),
// empty for any command), `times` times (-1: always).
struct FaultRule {
  enum Kind {
    Refuse,             // the acknowledgement refuses the command
    NoAck,              // the command is not answered at all
    WrongSequenceAck,   // the acknowledgement carries the next sequence number, nothing follows
    TwoStepResult,      // a data reply becomes the result (1, 1, 0) and a second result
    ProductionForData,  // a production message comes in place of the data reply
  };
  Kind kind = Refuse;
  std::string command;
  int times = -1;
};

struct DeviceOptions {
  DeviceKind kind = DeviceKind::Drivara;
  // The identity reply: five characters (three letters and two more) and a serial number. A
  // Drivara hub answers "KCH.."; "CKH.." makes it pass for a Tamber hub.
  std::string identity = "KCH01";
  std::uint32_t serial = 1;
  // Sensor ids: the recording's (1..17 for a full suit), plus a spare, plus (legacy) further
  // actors in blocks of 17 ids each.
  bool spare = false;
  std::uint8_t spareId = 18;
  int actors = 1;
  // When not empty: the device's sensors, in streaming order, in place of the above. Each plays
  // the recording's sensor of that id, or lies still like the spare when the recording has none.
  std::vector<std::uint8_t> sensorIds;
  bool loop = false;             // the clip starts again at its end; else its last posture holds
  bool streamAtStart = false;    // streams before any command: what a probe finds on a busy port
  bool silent = false;           // answers nothing and streams nothing
  int noiseBytes = 0;            // random bytes in front of every instant and every reply
  double missingSensorRate = 0;  // chance that a sensor's frame is left out of an instant
  std::vector<int> missingSensorIds;  // sensors never in any instant
  std::vector<FaultRule> faults;
  std::uint64_t seed = 1;
  std::uint8_t channel = 40;  // radio channel, MHz above 2400
  std::uint8_t firstSequence = 0;
};

// The names the device gives the host's commands (for FaultRule::command).
const std::vector<std::string>& hostCommandNames();

}  // namespace suitsim
