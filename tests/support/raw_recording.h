// Raw recordings made through the library itself, for the playback and contact-editing tests:
// an actor standing in the A pose and swaying a little, streamed as device packets of the packet
// encoder while the library's raw export records them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "support/raw_packets.h"

namespace testsupport {

// The 17 body bones that carry a sensor; bone kBodySensorBones[i] gets sensor id first + i.
constexpr std::array<int, 17> kBodySensorBones = {0, 1,  2,  3,  4,  5,  6,  7, 8,
                                                  9, 10, 11, 12, 13, 14, 15, 18};

// Binds the 17 body sensors of an avatar, ids first .. first + 16.
void bindBodySensors(int avatar, int firstSensorId);

// One device frame of the swaying actor: a packet per body sensor, ids first .. first + 16.
Bytes swayingDeviceFrame(std::uint8_t frameId, int frameNumber, int firstSensorId);

struct RecordingOptions {
  int avatars = 1;
  int deviceFrames = 20;
  // Sensor prop slot 0 of avatar 0 on this sensor id (0 = no prop), hanging from RightHand.
  int propSensorId = 0;
  // Sensor combination mode of every avatar (2 full body).
  int combinationMode = 2;
};

// Creates the avatars in the library (running mode 0, data folders already set), binds their
// sensors (avatar a uses ids 1 + 17 a ..), records the stream with CkExportRawData and returns
// the recording's path (empty when the export failed). The avatars stay.
std::string recordSwayingActors(const RecordingOptions& options);

}  // namespace testsupport
