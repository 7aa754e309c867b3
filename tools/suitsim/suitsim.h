// The suit simulator: a recorded human motion turned into exactly the sensor packets that a suit
// would send, with the calibration postures in front, and the ground truth beside them.
//
//   suitsim::Options options;                       // 96 Hz, full body, all four postures
//   options.clipLength = 5.0;                       // seconds of the clip after the postures
//   suitsim::Recording rec = suitsim::simulate(suitsim::clipPath("01_01.bvh"), options);
//   for (const auto& s : rec.sensors) CkBindSensor(0, s.bone, s.sensorId);
//   std::vector<uint8_t> bytes = rec.packetStream();  // push with CkPushData
//
// Conventions are the library's: the solver frame has its third axis pointing down (metres), the
// body starts facing +y with its left +x; an orientation maps sensor axes into the solver frame;
// an accelerometer reads (0, 0, 1) g in the solver frame at rest; angular rates are in rad/s about
// the sensor's own axes. The BVH frame has +x to the actor's left, +y up, +z to the front, in
// centimetres, with the ground at y = 0.
//
// Samples run at the suit rate (96 Hz unless told otherwise); device frame n carries samples 2n
// and 2n + 1, one packet per sensor. Every function throws suitsim::Error on bad input.
//
// A test program links it with tk_use_suitsim(target) in CMake, which also optimises the program
// (see tools/suitsim/CMakeLists.txt for why).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "CkLib/ck_solver.h"
#include "suitsim/clip.h"
#include "suitsim/error.h"
#include "suitsim/joint_map.h"
#include "suitsim/postures.h"

namespace suitsim {

// Departures from a perfect suit; each is off at zero. The same seed gives the same recording.
struct Imperfections {
  std::uint64_t seed = 1;
  double orientationNoiseDeg = 0;  // white noise turning each orientation, per axis (std. dev.)
  double accelerationNoise = 0;    // white noise on each acceleration axis, g (std. dev.)
  double angularRateNoise = 0;     // white noise on each rate axis, rad/s (std. dev.)
  double gyroBias = 0;             // a constant rate error per sensor and axis, rad/s (std. dev.)
  double headingOffsetDeg = 0;     // each sensor's heading off by up to this, about the vertical
  double dropRate = 0;             // probability that a packet never arrives (0..1)
};

using QuaternionF = std::array<float, 4>;  // {w, x, y, z}

// How each body bone's sensor is turned on the bone: a fixed, uneven rotation per bone.
std::array<QuaternionF, ck::kSegmentCount> defaultMountings();

// Each sensor worn as the library's body model assumes before any calibration: in the T pose
// facing +y, the bone's built-in primary and secondary directions (sensor axes) point where the
// body model's bone rotations expect them (the legs' and trunk's primary down, the feet's forward,
// the arms' along the arm), then turned by offsetDeg about an axis of each bone's own, as a real
// fit leaves a sensor. The suit a hub streams is worn so.
std::array<QuaternionF, ck::kSegmentCount> wornAsModelAssumes(double offsetDeg = 5.0);

// The library's default body dimensions, scaled to the given hip height (metres).
BodyDimensions bodyOfHipHeight(double metres);

struct Options {
  int rate = 96;  // samples per second (half-frames); device frames come at half this rate
  Mode mode = Mode::FullBody;
  BodyDimensions body;      // the avatar's; the clip is scaled to its hip height
  int firstSensorId = 1;    // sensor ids run from here in the order of sensorBones(mode)
  int firstFrameId = 0;     // device frame id of the first frame (ids wrap at 256)
  int acceleratorType = 0;  // 0, 1, 2: 256, 128, 1365 counts per g (CkSetSensorAcceleratorType)
  // Calibration postures struck before the clip, in this order; each is held for its sample
  // limit plus holdMarginSamples before and after.
  std::vector<Posture> postures = {Posture::TPose, Posture::APose, Posture::SPose,
                                   Posture::HeadBend};
  int holdMarginSamples = 24;
  double transitionSeconds = 1.0;  // between postures and into the clip
  PostureShape shape;
  bool skipFirstFrame = true;  // the clips keep a reference pose, not motion, in frame 0
  double clipStart = 0;        // seconds into the clip (after the skipped frame)
  double clipLength = -1;      // seconds of the clip; negative plays it to its end
  double headingDeg = 0;       // the whole scene turned about the vertical (solver z) by this much
  std::array<QuaternionF, ck::kSegmentCount> mountings = defaultMountings();
  double contactHeight = 0.05;  // a foot touches when its lowest point is this close (m) ...
  double contactSpeed = 0.4;    // ... to the ground and moves slower than this (m/s)
  // Seconds: the width of the Gaussian that smooths the clip's jitter before anything is taken
  // from it, and of the one that differentiates positions into accelerations.
  double motionSmoothing = 0.025;
  double accelerationSmoothing = 0.02;
  Imperfections imperfections;

  Options();
};

struct SensorBinding {
  int bone;
  int sensorId;
};

// What one sensor reports for one sample.
struct SensorSample {
  QuaternionF orientation;            // sensor axes -> solver frame
  std::array<float, 3> acceleration;  // g, sensor axes
  std::array<float, 3> angularRate;   // rad/s, sensor axes
};

struct BoneTruth {
  bool placed = false;  // false for body bones the clip has no joint for
  // The bone's rotation away from the T pose facing forward: identity in the T pose.
  QuaternionF orientation;           // solver frame
  std::array<float, 3> position;     // the bone's joint, solver frame, metres
  QuaternionF bvhOrientation;        // the same rotation in BVH axes
  std::array<float, 3> bvhPosition;  // centimetres, ground at y = 0
};

struct SampleTruth {
  double time = 0;  // seconds since the first sample
  std::array<BoneTruth, ck::kSegmentCount> bones;
  bool rightFootContact = false;
  bool leftFootContact = false;
  std::array<float, 3> forward;  // the body's facing, horizontal unit vector, solver frame
};

// A stretch of the recording, in samples.
struct Segment {
  enum Kind { kHold, kTransition, kClip } kind;
  Posture posture;  // held (kHold) or approached (kTransition); kClip: unused
  int firstSample;
  int sampleCount;
};

struct Recording {
  int rate = 0;
  int firstFrameId = 0;
  int acceleratorType = 0;
  float hipHeight = 0;  // the avatar's, metres: the ground lies this deep in the solver frame
  double metresPerClipUnit = 0;  // the scale that fits the clip to the avatar
  std::vector<SensorBinding> sensors;
  std::vector<Segment> segments;
  std::vector<SampleTruth> truth;     // one per sample
  std::vector<SensorSample> samples;  // [sample * sensors.size() + sensor]
  std::vector<std::uint8_t> dropped;  // [deviceFrame * sensors.size() + sensor], 1 = lost

  int sampleCount() const { return static_cast<int>(truth.size()); }
  // Device frames that carry samples; the stream adds one more to flush the last.
  int deviceFrameCount() const { return sampleCount() / 2; }
  const SensorSample& sample(int index, int sensor) const {
    return samples[static_cast<size_t>(index) * sensors.size() + static_cast<size_t>(sensor)];
  }
  // The hold of a posture, or null when the recording has none.
  const Segment* hold(Posture posture) const;
  // The packets of device frame n (0 <= n <= deviceFrameCount(); the last one is the flush
  // frame, which repeats the final samples under the next frame id and is never dropped).
  std::vector<std::uint8_t> deviceFrame(int n) const;
  // Every device frame in order, flush frame included: the bytes a suit would send.
  std::vector<std::uint8_t> packetStream() const;
  // The 37-byte packet of one sensor (an index into `sensors`) in device frame n
  // (0 <= n < deviceFrameCount()), under the frame and sensor id given.
  std::array<std::uint8_t, 37> sensorPacket(int n, int sensor, std::uint8_t frameId,
                                            std::uint8_t sensorId) const;
};

// The path of a motion clip that Debian's assimp-testmodels installs, e.g. "01_01.bvh".
std::string clipPath(const std::string& name);

Recording simulate(const Clip& clip, const JointMap& map, const Options& options);
// Loads the clip and drives it with the built-in joint map.
Recording simulate(const std::string& bvhPath, const Options& options);

}  // namespace suitsim
