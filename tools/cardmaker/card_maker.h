// The card maker: writes SD-card recording folders as a hub-family recorder leaves them, for
// Cardwright's tests, benchmarks and tries. Each recording folder holds five motion-data files:
// a 28-byte header, then (flag 2) an equipment-info block of device frames built by our own
// packet encoder, then a body of type-9 sensor packets.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cardmaker {

using Bytes = std::vector<std::uint8_t>;

// The hub family's sensor ids of a 17-sensor suit: hips, legs, spine, head, arms and chest.
const std::vector<std::uint8_t> kFullSuit = {1,  2,  3,   4,   36,  37,  38, 91, 92,
                                             93, 94, 126, 127, 128, 129, 90, 72};

struct RecordingOptions {
  // A full suit of the hub family, bones 0 to 15 and 18 in the hub's own sensor ids.
  std::vector<std::uint8_t> sensorIds = kFullSuit;
  std::uint32_t dataRate = 96;
  // The hub's second version, the one the import compares with 1.0.0.36.
  std::array<std::uint16_t, 4> hubVersion = {1, 0, 0, 36};
  int poseFrames = 200;     // device frames in each pose file
  int captureFrames = 960;  // device frames in the capture file
  // Frames of the A pose when shorter than the others (0: poseFrames).
  int shortAPoseFrames = 0;
  bool equipInfo = true;     // flag 2 and the block in the capture file
  bool motionFrames = true;  // false: the capture file's block runs to its end
  // Sensors listed in only one of the two per-sensor messages.
  std::vector<std::uint8_t> scanOnly, versionsOnly;
  // Files left out, or written under a lower-case name.
  std::vector<std::string> missingFiles, lowerCaseFiles;
};

// The 28-byte header: 8, "KMD", "TL", "Ck", 0, flags.
Bytes header(std::uint32_t flags);
// The equipment-info block: hub versions, hub identity, sensor scan (rate and serials), sensor
// versions, as Tamber hub frames.
Bytes equipInfoBlock(const RecordingOptions& options);
// `frames` device frames of type-9 packets, one per sensor; the posture turns slowly with the
// frame number when `moving`.
Bytes motionBody(const std::vector<std::uint8_t>& sensorIds, int frames, bool moving);
// A type-4 data reply of the Tamber hub (source 0xC0) with the sub-type and payload.
Bytes hubDataFrame(std::uint8_t subType, const Bytes& payload);

// Writes one recording folder (created with its parents); false when a file cannot be written.
bool writeRecording(const std::string& folder, const RecordingOptions& options);
bool writeFile(const std::string& path, const Bytes& bytes);

}  // namespace cardmaker
