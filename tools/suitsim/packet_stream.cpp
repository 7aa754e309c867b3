// The recording as the byte stream of a suit: one packet per sensor and device frame.
#include "output/sensor_scale_table.h"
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

}  // namespace

std::vector<std::uint8_t> Recording::deviceFrame(int n) const {
  const int frames = deviceFrameCount();
  if (n < 0 || n > frames || sampleCount() == 0)
    throw Error("device frame " + std::to_string(n) + " is outside the recording (0.." +
                std::to_string(frames) + ")");
  const bool flush = n == frames;
  const int first = flush ? sampleCount() - 1 : 2 * n;
  const int second = flush ? sampleCount() - 1 : 2 * n + 1;
  const auto frameId = static_cast<std::uint8_t>((firstFrameId + n) & 0xFF);
  std::vector<tk::SensorFrameSamples> packets;
  packets.reserve(sensors.size());
  for (size_t i = 0; i < sensors.size(); ++i) {
    if (!flush && dropped[static_cast<size_t>(n) * sensors.size() + i]) continue;
    tk::SensorFrameSamples p;
    p.sensorId = static_cast<std::uint8_t>(sensors[i].sensorId);
    p.acceleratorType = acceleratorType;
    p.first = toEncoderSample(sample(first, static_cast<int>(i)));
    p.second = toEncoderSample(sample(second, static_cast<int>(i)));
    packets.push_back(p);
  }
  std::vector<std::uint8_t> bytes;
  tk::appendDeviceFrame(bytes, frameId, packets.data(), packets.size());
  return bytes;
}

std::vector<std::uint8_t> Recording::packetStream() const {
  std::vector<std::uint8_t> stream;
  for (int n = 0; n <= deviceFrameCount(); ++n) {
    const std::vector<std::uint8_t> frame = deviceFrame(n);
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  return stream;
}

}  // namespace suitsim
