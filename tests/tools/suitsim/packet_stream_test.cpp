// The simulator's packet stream, read back by the library itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "CkLib.h"
#include "ck/input/crc8.h"
#include "suitsim_fixture.h"
#include "support/ck_fixture.h"

namespace {

using namespace suitsimtest;

struct Decoded {
  suitsim::QuaternionF q;
  std::array<float, 3> acc, gyro;
};

void collect(void* user, int sensorId, const float q[4], const float acc[3], const float gyro[3]) {
  auto& bySensor = *static_cast<std::map<int, std::vector<Decoded>>*>(user);
  bySensor[sensorId].push_back(
      {{q[0], q[1], q[2], q[3]}, {acc[0], acc[1], acc[2]}, {gyro[0], gyro[1], gyro[2]}});
}

class SuitSimPackets : public CkLibTest {};

// Every packet goes through the library's framing and decoding; what the raw-sensor callback
// reports is what the simulator meant, within the packet's resolution: orientation to a few
// hundred-thousandths of a radian, acceleration to one count (1/256 g), rate to one 1.6 deg/s step.
// Lost packets are simply missing.
TEST_F(SuitSimPackets, LibraryDecodesWhatWasSimulated) {
  suitsim::Options options = shortRun(1.5);
  options.imperfections.dropRate = 0.1;
  options.firstFrameId = 200;  // the frame id wraps inside the recording
  const suitsim::Recording rec =
      suitsim::simulate(jumpsClip(), suitsim::builtinJointMap(), options);

  ASSERT_EQ(CkCreateAvatar(), 0);
  for (const suitsim::SensorBinding& s : rec.sensors)
    ASSERT_EQ(CkBindSensor(0, static_cast<unsigned>(s.bone), s.sensorId), 1);
  std::map<int, std::vector<Decoded>> bySensor;
  CkRegisterRawSensorDataCallback(&bySensor, collect);
  const std::vector<std::uint8_t> stream = rec.packetStream();
  // In uneven chunks, as a serial port delivers them.
  for (size_t at = 0; at < stream.size();) {
    const size_t n = std::min<size_t>(stream.size() - at, 1 + at % 97);
    CkPushData(stream.data() + at, static_cast<int>(n));
    at += n;
  }
  CkRegisterRawSensorDataCallback(nullptr, nullptr);

  const double gyroStep = 1.6 * 0.017453;
  int lost = 0;
  for (size_t i = 0; i < rec.sensors.size(); ++i) {
    const std::vector<Decoded>& got = bySensor[rec.sensors[i].sensorId];
    size_t next = 0;
    for (int n = 0; n <= rec.deviceFrameCount(); ++n) {
      if (n < rec.deviceFrameCount() &&
          rec.dropped[static_cast<size_t>(n) * rec.sensors.size() + i]) {
        ++lost;
        continue;
      }
      for (int half = 0; half < 2; ++half) {
        const int k = std::min(2 * n + half, rec.sampleCount() - 1);
        const suitsim::SensorSample& want = rec.sample(k, static_cast<int>(i));
        ASSERT_LT(next, got.size()) << "sensor " << rec.sensors[i].sensorId << " frame " << n;
        const Decoded& d = got[next++];
        // The packet keeps x, y and z (to 2 / 65000 in the second sample) and rebuilds w from
        // them, so the error grows as |w| shrinks towards a half turn.
        const double w = std::fabs(want.orientation[0]);
        const double resolution = std::min(5e-3, 2e-4 * (1 + 1 / std::max(w, 1e-3)));
        EXPECT_LT(angleBetween(quat(d.q), quat(want.orientation)), resolution) << "sample " << k;
        EXPECT_NEAR(quat(d.q).norm(), 1.0, 2e-5);
        for (int c = 0; c < 3; ++c) {
          EXPECT_NEAR(d.acc[static_cast<size_t>(c)], want.acceleration[static_cast<size_t>(c)],
                      1.0 / 256);
          EXPECT_NEAR(d.gyro[static_cast<size_t>(c)], want.angularRate[static_cast<size_t>(c)],
                      gyroStep);
        }
      }
    }
    EXPECT_EQ(next, got.size()) << "sensor " << rec.sensors[i].sensorId;
  }
  const double frames = rec.deviceFrameCount() * static_cast<double>(rec.sensors.size());
  EXPECT_NEAR(lost / frames, 0.1, 0.03);
}

// Device frame n holds one packet per sensor, all with the frame's id; the stream is the frames
// in order and ends with one more frame (the next id) so the parser hands the last one on.
TEST(SuitSimStream, FramesInOrderWithTheFlushFrameLast) {
  suitsim::Options options = shortRun(0.5);
  options.postures = {suitsim::Posture::APose};
  options.firstFrameId = 250;
  options.mode = suitsim::Mode::LowerBody;
  const suitsim::Recording rec =
      suitsim::simulate(jumpsClip(), suitsim::builtinJointMap(), options);
  ASSERT_EQ(rec.sensors.size(), 7u);
  const std::vector<std::uint8_t> stream = rec.packetStream();
  ASSERT_EQ(stream.size(), 37u * 7u * static_cast<size_t>(rec.deviceFrameCount() + 1));
  for (int n = 0; n <= rec.deviceFrameCount(); ++n)
    for (size_t i = 0; i < 7; ++i) {
      const std::uint8_t* p = stream.data() + (static_cast<size_t>(n) * 7 + i) * 37;
      EXPECT_EQ(p[0], 0xFD);
      EXPECT_EQ(p[1], 9);
      EXPECT_EQ(p[2], (250 + n) & 0xFF);
      EXPECT_EQ(p[3], rec.sensors[i].sensorId);
      EXPECT_EQ(p[35], ck::crc8(p, 35));
      EXPECT_EQ(p[36], 0xFE);
    }
  EXPECT_EQ(rec.deviceFrame(rec.deviceFrameCount()).size(), 7u * 37u);
  EXPECT_THROW(rec.deviceFrame(rec.deviceFrameCount() + 1), suitsim::Error);
}

}  // namespace
