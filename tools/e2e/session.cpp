#include "e2e/session.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "CkLib.h"

namespace e2e {
namespace {

constexpr int kAvatar = 0;
// Half-frame ids wrap with the device frame id: 256 device frames, two halves each.
constexpr int kHalfFrameIdRange = 512;

// Everything the library hands out while the recording is pushed. The BVH data callback comes
// last in a frame's outputs, after the solver's frame has become the avatar's last frame, so the
// queries of the last frame made inside it read that same frame (they take no lock).
struct Collector {
  const suitsim::Recording* rec = nullptr;
  SessionResult* result = nullptr;
  bool keepChannels = true;
  int pushing = 0;  // the device frame being pushed
  float progress = 0;

  int sampleOf(int halfFrameId) const {
    // Pushing device frame n solves the samples of frame n - 1: the one nearest 2n - 1 that
    // carries this id.
    const int expected = 2 * pushing - 1;
    const int id = ((halfFrameId - 2 * rec->firstFrameId) % kHalfFrameIdRange + kHalfFrameIdRange) %
                   kHalfFrameIdRange;
    int delta = ((id - expected) % kHalfFrameIdRange + kHalfFrameIdRange) % kHalfFrameIdRange;
    if (delta >= kHalfFrameIdRange / 2) delta -= kHalfFrameIdRange;
    return expected + delta;
  }

  void onBvhFrame(const BvhDataFrameHeader& header, const float* data) {
    SolvedFrame frame;
    frame.sample = sampleOf(header.frameIndex);
    if (!readLastFrame(kAvatar, frame)) return;
    result->frames.push_back(frame);
    if (!keepChannels) return;
    const int skip = header.withReference != 0 ? 6 : 0;
    const int count = header.dataCount - skip;
    if (result->channelCount == 0) result->channelCount = count;
    if (count != result->channelCount) {
      result->error = "BVH data frames changed their channel count";
      return;
    }
    result->bvhChannels.insert(result->bvhChannels.end(), data + skip, data + skip + count);
  }
};

void onBvhData(void* user, int, const void* header, const float* data) {
  static_cast<Collector*>(user)->onBvhFrame(*static_cast<const BvhDataFrameHeader*>(header), data);
}

void onProgress(void* user, int, int, float fraction) {
  static_cast<Collector*>(user)->progress = fraction;
}

std::string copyPath(const char* path) {
  return path != nullptr ? std::string(path) : std::string();
}

}  // namespace

bool readLastFrame(int avatar, SolvedFrame& frame) {
  CalculatedData solved;
  if (CkGetCalculatedData(avatar, &solved) != 0) return false;
  for (int i = 0; i < 3; ++i)
    frame.hips[static_cast<size_t>(i)] = static_cast<float>(solved.state[i]);
  for (int b = 0; b < ck::kSegmentCount; ++b)
    std::memcpy(frame.quaternions[static_cast<size_t>(b)].data(), solved.globalQuaternions[b],
                sizeof(Quat));
  frame.contacts = 0;
  ContactData contacts;
  if (CkGetContactData(avatar, &contacts) == 0)
    for (const auto& c : contacts.contacts)
      if (c.contact != 0) frame.contacts |= 1u << c.bone;
  return true;
}

void readCalibration(int avatar, SessionResult& result) {
  CalibrationData calibration;
  if (CkGetCalibrationData(avatar, &calibration) != 0) return;
  for (int b = 0; b < ck::kSegmentCount; ++b) {
    const CkVec3& p = calibration.primaryDirections[b];
    const CkVec3& s = calibration.secondaryDirections[b];
    result.primary[static_cast<size_t>(b)] = {p.x, p.y, p.z};
    result.secondary[static_cast<size_t>(b)] = {s.x, s.y, s.z};
  }
}

const suitsim::Segment& clipSegment(const suitsim::Recording& rec) {
  for (const suitsim::Segment& s : rec.segments)
    if (s.kind == suitsim::Segment::kClip) return s;
  throw suitsim::Error("the recording has no clip");
}

bool bindSensors(int avatar, const suitsim::Recording& rec) {
  for (const suitsim::SensorBinding& s : rec.sensors)
    if (CkBindSensor(avatar, static_cast<unsigned>(s.bone), s.sensorId) != 1) return false;
  return true;
}

std::vector<int> calibrationStarts(const suitsim::Recording& rec) {
  std::vector<int> starts(static_cast<size_t>(rec.deviceFrameCount() + 1), -1);
  for (const suitsim::Segment& s : rec.segments) {
    if (s.kind != suitsim::Segment::kHold) continue;
    const int firstFrame = (s.firstSample + 1) / 2;  // the hold's first whole device frame
    if (firstFrame + 1 < static_cast<int>(starts.size()))
      starts[static_cast<size_t>(firstFrame + 1)] = static_cast<int>(s.posture);
  }
  return starts;
}

SessionResult runSession(const suitsim::Recording& rec, const SessionOptions& options) {
  SessionResult result;
  Collector collector;
  collector.rec = &rec;
  collector.result = &result;
  collector.keepChannels = options.keepBvhChannels;
  result.frames.reserve(static_cast<size_t>(rec.sampleCount()));

  if (!options.outputFolder.empty()) {
    std::string folder = options.outputFolder;
    if (folder.back() != '/') folder += '/';
    if (CkSetDataFolders(folder.c_str(), folder.c_str()) != 0) {
      result.error = "the library refused the output folder " + folder;
      return result;
    }
  }
  if (CkCreateAvatar() != kAvatar || !bindSensors(kAvatar, rec)) {
    result.error = "could not create the avatar and bind its sensors";
    return result;
  }
  CkEnableBvhDataBoardcast(1);
  CkRegisterBvhDataBoardcastHandle(&collector, onBvhData);
  CkRegisterCalibrationProgressHandle(&collector, onProgress);

  std::vector<int> starts = calibrationStarts(rec);
  if (!options.calibrate) std::fill(starts.begin(), starts.end(), -1);
  const suitsim::Segment& clip = clipSegment(rec);
  // Exports opened just before this frame is pushed: the BVH and calculation files start with
  // the frames of the device frame before it, the one that holds the clip's first sample (a device
  // frame is solved when the next one arrives); the raw recording with this frame's packets.
  const int exportFrame = clip.firstSample / 2 + 1;
  bool calibrating = false;
  using Clock = std::chrono::steady_clock;
  for (int n = 0; n <= rec.deviceFrameCount(); ++n) {
    if (starts[static_cast<size_t>(n)] >= 0) {
      collector.progress = 0;
      calibrating = CkCalibrateAvatar(kAvatar, starts[static_cast<size_t>(n)]) == 1;
      if (!calibrating) result.error = "a calibration did not start";
    }
    if (n == exportFrame) {
      if (options.exportBvh) result.bvhPath = copyPath(CkExportBvhData(kAvatar));
      if (options.exportCalculation)
        result.calculationPath = copyPath(CkExportCalculationData(kAvatar));
      if (options.exportRaw) result.rawPath = copyPath(CkExportRawData());
      result.clipFirstFrame = static_cast<int>(result.frames.size());
      result.hierarchy = copyPath(CkGetBvhInheritanceTxt(kAvatar));
    }
    collector.pushing = n;
    const std::vector<std::uint8_t> bytes = rec.deviceFrame(n);
    const Clock::time_point pushed = Clock::now();
    CkPushData(bytes.data(), static_cast<int>(bytes.size()));
    if (n >= exportFrame)
      result.clipPushSeconds += std::chrono::duration<double>(Clock::now() - pushed).count();
    if (calibrating && collector.progress >= 1.0f) {
      ++result.posturesCalibrated;
      calibrating = false;
    }
  }
  result.clipSolvedFrames = static_cast<int>(result.frames.size()) - result.clipFirstFrame;
  if (options.exportBvh) CkStopExportBvhData(kAvatar);
  if (options.exportCalculation) CkStopExportCalculationData(kAvatar);
  if (options.exportRaw) CkStopExportRawData();
  CkRegisterBvhDataBoardcastHandle(nullptr, nullptr);
  CkRegisterCalibrationProgressHandle(nullptr, nullptr);

  readCalibration(kAvatar, result);
  if (calibrating && result.error.empty()) result.error = "a calibration never completed";
  if ((options.exportBvh && result.bvhPath.empty()) ||
      (options.exportCalculation && result.calculationPath.empty()) ||
      (options.exportRaw && result.rawPath.empty()))
    result.error = "a file export did not open";
  return result;
}

}  // namespace e2e
