// One actor's session through CkLib's C interface: a simulated suit's recording is pushed device
// frame by device frame, each posture of the recording is calibrated during its hold (frames are
// not solved while a calibration collects them), and every solved frame is collected as the
// library hands it out (BVH data frame, solver state, contacts).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "suitsim/suitsim.h"

namespace e2e {

using Quat = std::array<float, 4>;  // {w, x, y, z}
using Vec = std::array<float, 3>;

struct SolvedFrame {
  int sample = 0;  // index into the recording's samples and truth
  Vec hips{};      // the solver's hips position (state of segment 0), metres, solver frame
  std::array<Quat, ck::kSegmentCount> quaternions{};  // the solver's global quaternions, 0..20
  std::uint32_t contacts = 0;                         // bit b: contact bone b touches
};

struct SessionOptions {
  // Folder for the library's data and file exports; empty writes no files.
  std::string outputFolder;
  bool exportBvh = false;          // BVH file of the clip (CkExportBvhData)
  bool exportCalculation = false;  // calculation data file of the clip
  bool exportRaw = false;          // raw recording of the clip (CkExportRawData)
  bool keepBvhChannels = true;     // keep every BVH data frame's channel values
  // Each posture calibrated during its hold; without, every frame is solved as the suit's
  // sensors sit, uncalibrated.
  bool calibrate = true;
};

struct SessionResult {
  std::vector<SolvedFrame> frames;  // every frame the library solved, in order
  int channelCount = 0;             // channel values per BVH data frame
  std::vector<float> bvhChannels;   // frames.size() x channelCount, when kept
  std::string hierarchy;            // the avatar's BVH hierarchy text
  int posturesCalibrated = 0;
  // The calibrated sensor-frame directions of bones 0..20.
  std::array<Vec, ck::kSegmentCount> primary{}, secondary{};
  std::string bvhPath, calculationPath, rawPath;  // files written, empty when not asked for
  // The exports open just before the clip's first whole device frame is pushed: the frames from
  // this index on are the ones the files hold.
  int clipFirstFrame = 0;
  int clipSolvedFrames = 0;
  // Time spent in CkPushData over the clip's device frames: solving and every output, the
  // collection of this session's callback included.
  double clipPushSeconds = 0;
  std::string error;  // what went wrong, empty when all went well
};

// The clip segment of a recording (throws suitsim::Error when it has none).
const suitsim::Segment& clipSegment(const suitsim::Recording& rec);

// Runs the recording through a fresh avatar of the library, which must be initialised and hold
// no avatar yet; leaves the avatar in place (the caller releases the library).
SessionResult runSession(const suitsim::Recording& rec, const SessionOptions& options = {});

// The avatar's last solved frame (solver state, quaternions, contacts) into frame, its sample
// left alone; false when the library refuses the avatar. Takes no lock: callable from the
// library's BVH data callback, which comes after the frame has become the avatar's last.
bool readLastFrame(int avatar, SolvedFrame& frame);
// The avatar's calibrated directions of bones 0..20 into result.
void readCalibration(int avatar, SessionResult& result);

// Binds the recording's sensors to an avatar's bones.
bool bindSensors(int avatar, const suitsim::Recording& rec);

// Per device frame: the posture whose calibration starts just before that frame is pushed, or -1.
// The library hands a device frame on when the next one arrives, so starting before frame n + 1
// makes frame n's samples the calibration's first.
std::vector<int> calibrationStarts(const suitsim::Recording& rec);

}  // namespace e2e
