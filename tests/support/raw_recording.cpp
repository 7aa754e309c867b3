/*
 * Streams a synthetic swaying body through the library while its raw export runs. A sample number
 * fixes the posture and turning rate, two consecutive samples make a device frame, and
 * recordSwayingActors pushes such frames for each avatar in turn. Binding and streaming walk
 * kBodySensorBones in the same order, which is what matches each sensor id to its bone.
 */
#include "support/raw_recording.h"

#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "CkLib.h"
#include "packet_encoder/packet_encoder.h"
#include "support/calibration_postures.h"

namespace testsupport {
namespace {

// One sway to the left and back every kSwayPeriod samples.
constexpr int kSwayPeriod = 126;
constexpr double kSwayStep = 2 * 3.14159265358979 / kSwayPeriod;

// The A pose with the whole body turned a little about the vertical, by a step per sample.
const PostureFrame& swayingPosture(int sampleNumber) {
  // Building a posture is costly: the few distinct sway angles are kept.
  static std::map<int, PostureFrame> cache;
  // Covers lookup and insertion. The returned reference outlives the lock because map entries do
  // not move and none is erased.
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  auto found = cache.find(sampleNumber % kSwayPeriod);
  if (found == cache.end()) {
    const double yaw = 4.0 * std::sin((sampleNumber % kSwayPeriod) * kSwayStep);
    found = cache.emplace(sampleNumber % kSwayPeriod, posture(1, yaw)).first;
  }
  return found->second;
}

tk::SensorSample swayingSample(int bone, int sampleNumber) {
  const PostureFrame& frame = swayingPosture(sampleNumber);
  tk::SensorSample sample;
  for (int k = 0; k < 4; ++k) sample.quaternion[k] = frame.quaternions[bone][k];
  sample.acceleration[0] = frame.accelerations[bone].x();
  sample.acceleration[1] = frame.accelerations[bone].y();
  sample.acceleration[2] = frame.accelerations[bone].z();
  // The derivative of the yaw in swayingPosture, times 96 samples per second; it peaks at about
  // 19.1 yaw units per second. Changing the sway there means changing it here.
  sample.angularRate[2] =
      static_cast<float>(4.0 * kSwayStep * std::cos((sampleNumber % kSwayPeriod) * kSwayStep) * 96);
  return sample;
}

}  // namespace

// The id follows the index, not the bone number: with first id 18, bone 18 at index 16 gets id 34.
void bindBodySensors(int avatar, int firstSensorId) {
  for (std::size_t i = 0; i < kBodySensorBones.size(); ++i) {
    CkBindSensor(avatar, static_cast<unsigned>(kBodySensorBones[i]),
                 firstSensorId + static_cast<int>(i));
  }
}

// Only frameNumber drives the motion, so it runs on smoothly when the one-byte frameId wraps. A
// full sway takes 63 device frames.
Bytes swayingDeviceFrame(std::uint8_t frameId, int frameNumber, int firstSensorId) {
  std::vector<tk::SensorFrameSamples> sensors;
  for (std::size_t i = 0; i < kBodySensorBones.size(); ++i) {
    tk::SensorFrameSamples s;
    s.sensorId = static_cast<std::uint8_t>(firstSensorId + static_cast<int>(i));
    s.first = swayingSample(kBodySensorBones[i], 2 * frameNumber);
    s.second = swayingSample(kBodySensorBones[i], 2 * frameNumber + 1);
    sensors.push_back(s);
  }
  return tk::encodeDeviceFrame(frameId, sensors);
}

std::string recordSwayingActors(const RecordingOptions& options) {
  // The loop index serves as the avatar index. Ids must fit a byte, which holds for up to 15
  // avatars, the last id being 255.
  for (int a = 0; a < options.avatars; ++a) {
    CkCreateAvatar();
    bindBodySensors(a, 1 + 17 * a);
    CkSetSensorCombinationMode(a, options.combinationMode);
  }
  if (options.propSensorId != 0) {
    CkPropBindSensor(0, 0, options.propSensorId);
    CkPropSetParent(0, 0, 10);
  }
  const char* path = CkExportRawData();
  if (path == nullptr) return {};
  // Copied at once, so that the later library calls cannot affect the returned path.
  const std::string recording = path;
  for (int f = 0; f < options.deviceFrames; ++f) {
    for (int a = 0; a < options.avatars; ++a) {
      Bytes frame = swayingDeviceFrame(static_cast<std::uint8_t>(f & 0xff), f, 1 + 17 * a);
      // The prop moves like bone 10 and travels in avatar 0's push under the same frame id. An id
      // within 1 .. 17 x avatars would repeat that of a body sensor.
      if (a == 0 && options.propSensorId != 0) {
        tk::SensorFrameSamples prop;
        prop.sensorId = static_cast<std::uint8_t>(options.propSensorId);
        prop.first = swayingSample(10, 2 * f);
        prop.second = swayingSample(10, 2 * f + 1);
        tk::appendDeviceFrame(frame, static_cast<std::uint8_t>(f & 0xff), &prop, 1);
      }
      CkPushDataForAvatar(a, frame.data(), static_cast<int>(frame.size()));
    }
  }
  CkStopExportRawData();
  return recording;
}

}  // namespace testsupport
