// The recording as the byte stream of a suit: one packet per sensor and device frame.
#include "ck/input/sensor_scale_table.h"
#include "packet_encoder/packet_encoder.h"
#include "suitsim/suitsim.h"

namespace suitsim {
namespace {

tk::SensorSample toEncoderSample(const SensorSample& s) {
  tk::SensorSample out;
  for (int i = 0; i < 4; ++i) out.quaternion[i] = s.orientation[static_cast<size_t>(i)];
  for (int i = 0; i < 3; ++i) {
    // The library turns degrees into radians with its own factor: use its inverse, so that what
    // it decodes is the rate we meant.
    out.angularRate[i] = s.angularRate[static_cast<size_t>(i)] / ck::kGyroScale;
    out.acceleration[i] = s.acceleration[static_cast<size_t>(i)];
  }
  return out;
}

// first and second are sample indices and may be equal, as in the flush frame; sensor is an index
// into sensors, while sensorId is the number sent.
tk::SensorFrameSamples frameSamples(const Recording& rec, int first, int second, int sensor,
                                    std::uint8_t sensorId) {
  tk::SensorFrameSamples p;
  p.sensorId = sensorId;
  p.acceleratorType = rec.acceleratorType;
  p.first = toEncoderSample(rec.sample(first, sensor));
  p.second = toEncoderSample(rec.sample(second, sensor));
  return p;
}

}  // namespace

// Builds one packet under the caller's own frame and sensor ids. It does not look at dropped and
// knows no flush frame, so n must stay below deviceFrameCount().
std::array<std::uint8_t, 37> Recording::sensorPacket(int n, int sensor, std::uint8_t frameId,
                                                     std::uint8_t sensorId) const {
  if (n < 0 || n >= deviceFrameCount() || sensor < 0 || sensor >= static_cast<int>(sensors.size()))
    throw Error("device frame " + std::to_string(n) + ", sensor " + std::to_string(sensor) +
                " is outside the recording");
  const tk::SensorFrameSamples p = frameSamples(*this, 2 * n, 2 * n + 1, sensor, sensorId);
  return tk::encodeSensorPacket(frameId, sensorId, p.first, p.second, p.acceleratorType);
}

std::vector<std::uint8_t> Recording::deviceFrame(int n) const {
  const int frames = deviceFrameCount();
  if (n < 0 || n > frames || sampleCount() == 0)
    throw Error("device frame " + std::to_string(n) + " is outside the recording (0.." +
                std::to_string(frames) + ")");
  const bool flush = n == frames;
  // With 10 samples there are 5 ordinary frames: n = 4 carries samples 8 and 9, and the flush
  // frame n = 5 carries sample 9 twice.
  const int first = flush ? sampleCount() - 1 : 2 * n;
  const int second = flush ? sampleCount() - 1 : 2 * n + 1;
  // The id is one byte and wraps: from a firstFrameId of 250, frame 5 gets 255 and frame 6 gets 0.
  const auto frameId = static_cast<std::uint8_t>((firstFrameId + n) & 0xFF);
  std::vector<tk::SensorFrameSamples> packets;
  packets.reserve(sensors.size());
  for (size_t i = 0; i < sensors.size(); ++i) {
    // dropped holds one entry per sensor for each ordinary frame and none for the flush frame, so
    // flush must be tested first or the index would run past the end.
    if (!flush && dropped[static_cast<size_t>(n) * sensors.size() + i]) continue;
    packets.push_back(frameSamples(*this, first, second, static_cast<int>(i),
                                   static_cast<std::uint8_t>(sensors[i].sensorId)));
  }
  std::vector<std::uint8_t> bytes;
  tk::appendDeviceFrame(bytes, frameId, packets.data(), packets.size());
  return bytes;
}

std::vector<std::uint8_t> Recording::packetStream() const {
  std::vector<std::uint8_t> stream;
  // The <= takes in the flush frame. A recording without samples makes deviceFrame throw on the
  // first turn.
  for (int n = 0; n <= deviceFrameCount(); ++n) {
    const std::vector<std::uint8_t> frame = deviceFrame(n);
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  return stream;
}

}  // namespace suitsim
