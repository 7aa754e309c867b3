/*
 * Builds each file of a recording as one byte vector in memory, then writes it and checks it on
 * disk. writeRecording walks the five file names and decides for each whether it is left out, how
 * many frames it gets and how its name is spelled. The small put helpers append to the end of a
 * vector, so the order of calls is the byte layout. Nothing is kept between calls: the same
 * options give the same bytes.
 */
#include "card_maker.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "packet_encoder/link_frames.h"
#include "packet_encoder/packet_encoder.h"

namespace cardmaker {
namespace {

constexpr std::uint8_t kTamberHub = 0xC0;
constexpr std::uint8_t kHost = 0xA0;

// Lowest byte first whatever the machine's own order: 96 becomes 60 00 00 00 in hex.
void putU32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Four version parts as the hub sends them in three bytes.
void putVersion(Bytes& out, const std::array<std::uint16_t, 4>& p) {
  out.push_back(static_cast<std::uint8_t>((p[1] & 15) << 4 | (p[2] & 15)));
  out.push_back(static_cast<std::uint8_t>((p[0] & 15) << 4));
  out.push_back(static_cast<std::uint8_t>(p[3]));
}

bool listed(const std::vector<std::uint8_t>& ids, std::uint8_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

Bytes header(std::uint32_t flags) {
  Bytes out;
  putU32(out, 8);
  for (char c : {'K', 'M', 'D', '\0', '\0', '\0', '\0', '\0'}) out.push_back(std::uint8_t(c));
  for (char c : {'T', 'L', '\0', '\0', 'C', 'k', '\0', '\0'}) out.push_back(std::uint8_t(c));
  putU32(out, 0);
  putU32(out, flags);
  return out;
}

Bytes hubDataFrame(std::uint8_t subType, const Bytes& payload) {
  return tk::encodeDataReply(0, kTamberHub, kHost, subType, payload);
}

Bytes equipInfoBlock(const RecordingOptions& o) {
  Bytes block;
  auto append = [&block](const Bytes& frame) {
    block.insert(block.end(), frame.begin(), frame.end());
  };

  Bytes versions;
  putVersion(versions, {1, 2, 0, 7});
  putVersion(versions, o.hubVersion);
  append(hubDataFrame(0x01, versions));

  Bytes identity;
  putU32(identity, 4242);
  for (char c : {'7', '1', 'H', 'K', 'C'}) identity.push_back(std::uint8_t(c));  // "CKH17"
  append(hubDataFrame(0x15, identity));

  Bytes scan;
  for (std::uint8_t id : o.sensorIds) {
    // A versions-only sensor is left out here and a scan-only one in the loop further down, which
    // gives a reader a sensor known from just one of the two messages.
    if (listed(o.versionsOnly, id)) continue;
    scan.push_back(id);
    putU32(scan, 1000u + id);
    scan.push_back('B');
    scan.push_back('A');
  }
  // The rate follows the last sensor entry. Each entry is 7 bytes, so 17 sensors put it at offset
  // 119 of the payload.
  putU32(scan, o.dataRate);
  append(hubDataFrame(0x7C, scan));

  Bytes sensorVersions;
  for (std::uint8_t id : o.sensorIds) {
    if (listed(o.scanOnly, id)) continue;
    sensorVersions.push_back(id);
    putVersion(sensorVersions, {1, 0, 3, id});
    putVersion(sensorVersions, {2, 0, 1, 5});
  }
  append(hubDataFrame(0x71, sensorVersions));
  return block;
}

Bytes motionBody(const std::vector<std::uint8_t>& sensorIds, int frames, bool moving) {
  Bytes out;
  std::vector<tk::SensorFrameSamples> sensors(sensorIds.size());
  for (int f = 0; f < frames; ++f) {
    // The swing is a sine of at most 0.5 radians either way, repeating about every 126 frames. A
    // still body keeps angle 0, which sets quaternion[0] to 1 and quaternion[3] to 0.
    const double angle = moving ? 0.5 * std::sin(f * 0.05) : 0.0;
    for (std::size_t s = 0; s < sensorIds.size(); ++s) {
      tk::SensorFrameSamples& sensor = sensors[s];
      sensor.sensorId = sensorIds[s];
      tk::SensorSample sample;
      // A rotation quaternion takes the half angle; cosine and sine of the same half keep its
      // length at 1.
      sample.quaternion[0] = static_cast<float>(std::cos(angle / 2));
      sample.quaternion[3] = static_cast<float>(std::sin(angle / 2));
      sample.acceleration[1] = 1.0f;
      sensor.first = sample;
      sensor.second = sample;
    }
    // The frame number is one byte on the wire, so it wraps: frame 256 is sent as 0 again.
    tk::appendDeviceFrame(out, static_cast<std::uint8_t>(f), sensors.data(), sensors.size());
  }
  return out;
}

bool writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // Closing comes before the test because buffered bytes may fail only when they are flushed. A
  // failed open also shows up here, as the stream is then already in its failed state.
  file.close();
  if (!file) return false;
  // Read back: the file holds what was written.
  std::ifstream check(path, std::ios::binary);
  const Bytes back((std::istreambuf_iterator<char>(check)), std::istreambuf_iterator<char>());
  return back == bytes;
}

bool writeRecording(const std::string& folder, const RecordingOptions& o) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // The error code is tested, not the return value, which is also false when the folder already
  // exists.
  if (error) return false;
  const std::vector<std::string> names = {"T-POSE.bin", "A-POSE.bin", "S-POSE.bin",
                                          "SteadyPose.bin", "CaptureData.bin"};
  for (const std::string& name : names) {
    if (std::find(o.missingFiles.begin(), o.missingFiles.end(), name) != o.missingFiles.end())
      continue;
    const bool capture = name == "CaptureData.bin";
    // The flag and the block depend on the same condition and must stay together: flag 2 announces
    // the block that is appended next.
    Bytes bytes = header(capture && o.equipInfo ? 2u : 0u);
    if (capture && o.equipInfo) {
      const Bytes block = equipInfoBlock(o);
      bytes.insert(bytes.end(), block.begin(), block.end());
    }
    int frames = capture ? o.captureFrames : o.poseFrames;
    if (name == "A-POSE.bin" && o.shortAPoseFrames > 0) frames = o.shortAPoseFrames;
    // Pose files get a body whatever motionFrames says; only the capture file can go without one,
    // and only the capture file moves.
    if (!capture || o.motionFrames) {
      const Bytes body = motionBody(o.sensorIds, frames, capture);
      bytes.insert(bytes.end(), body.begin(), body.end());
    }
    std::string fileName = name;
    // The option is matched against the mixed-case name in the list above, so "T-POSE.bin" is what
    // selects t-pose.bin.
    if (std::find(o.lowerCaseFiles.begin(), o.lowerCaseFiles.end(), name) != o.lowerCaseFiles.end())
      std::transform(fileName.begin(), fileName.end(), fileName.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!writeFile(folder + "/" + fileName, bytes)) return false;
  }
  return true;
}

}  // namespace cardmaker
