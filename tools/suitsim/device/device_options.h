// What the simulated device is and how it misbehaves: a legacy receiver, a Drivara hub or a
// Tamber hub, its identity, the sensors it streams, and the faults it shows on request.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace suitsim {

enum class DeviceKind { Legacy, Drivara, Tamber };

// A fault shown to the commands the device takes for `command` (a name from hostCommandNames(),
// empty for any command) sent to `destination` (-1: any), `times` times (-1: always).
struct FaultRule {
  enum Kind {
    Refuse,             // the acknowledgement refuses the command
    NoAck,              // the command is not answered at all
    WrongSequenceAck,   // the acknowledgement carries the next sequence number, nothing follows
    TwoStepResult,      // a data reply becomes the result (1, 1, 0) and a second result
    ProductionForData,  // a production message comes in place of the data reply
    NothingToSay,       // the result (1, 7, 0) and no data reply
    DropReply,          // the data reply of sub-type `subType` (0: any) is left out
  };
  Kind kind = Refuse;
  std::string command;
  int times = -1;
  int destination = -1;
  std::uint8_t subType = 0;
};

// A firmware version of four parts, as a Tamber hub lists it.
using VersionParts = std::array<std::uint16_t, 4>;

// What a Tamber hub says of itself and what its firmware update takes.
struct TamberOptions {
  VersionParts hubBootloader{{1, 0, 0, 8}};
  VersionParts hubApplication{{1, 0, 1, 30}};
  VersionParts sensorBootloader{{1, 0, 0, 3}};
  VersionParts sensorApplication{{1, 0, 0, 40}};
  // What an image the hub (or a sensor) takes over installs.
  VersionParts updatedBootloader{{1, 0, 0, 9}};
  VersionParts updatedApplication{{1, 0, 1, 31}};
  std::uint32_t dataFrequency = 96;  // samples a second, two to a frame
  std::string ssid = "studio";
  std::string password = "secret-word";
  std::string hostAddress = "192.168.1.20";
  std::string hostPort = "7009";
  // Wi-Fi networks it sees: name, first value, signal (dBm), protection.
  struct Router {
    std::string name;
    std::uint8_t first;
    std::int8_t signal;
    std::uint16_t protection;
  };
  std::vector<Router> routers{{"studio", 6, -48, 3}, {"guest", 11, -71, 0}};
  // Sensors whose correction value has bit 6 set.
  std::vector<std::uint8_t> uncorrected;
  // Sensors that refuse to take over any firmware image.
  std::vector<std::uint8_t> refuseCommit;
  // The program's four bytes of every update key.
  std::uint32_t updateKeyBytes = 0x5A3C9E17;
};

struct DeviceOptions {
  DeviceKind kind = DeviceKind::Drivara;
  // The identity reply: five characters (three letters and two more) and a serial number. A
  // Drivara hub answers "KCH..", a Tamber hub "CKH.."; the other's letters make it pass for one.
  std::string identity = "KCH01";
  std::uint32_t serial = 1;
  // Sensor ids: the recording's sensors numbered as the family numbers them (a legacy suit and a
  // Drivara hub by bone: bones 0..15 carry 1..16, Spine2 17; a Tamber hub keeps the recording's
  // ids), plus a spare, plus (legacy) further actors in blocks of 17 ids each.
  bool spare = false;
  std::uint8_t spareId = 18;
  int actors = 1;
  // When not empty: the device's sensors, in streaming order, in place of the above. Each plays
  // the recording's sensor of that id (as the family numbers it), or lies still like the spare
  // when the recording has none.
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
  // A Drivara hub's sensors that stay on their channel when the hub moves its sensors to another
  // (command 81), for that many such commands (-1: every one).
  std::vector<std::uint8_t> sensorsLeftOnChannel;
  int leftOnChannelTimes = -1;
  std::uint8_t firstSequence = 0;
  // Compass samples that sweep every direction on an ellipsoid of each sensor's own
  // (compass_field.h) in place of the earth's field turned by the clip; the sensors named in
  // compassCapIds keep to one cap of directions.
  bool compassSweep = false;
  std::vector<std::uint8_t> compassCapIds;
  TamberOptions tamber;
};

// The names the device gives the host's commands (for FaultRule::command).
const std::vector<std::string>& hostCommandNames();

}  // namespace suitsim
