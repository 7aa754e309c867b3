// The road of a live frame: a device frame decoded by the codec and built again must reach the
// solver library exactly as the device sent it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CkLib.h"
#include "kmcp/frame.h"
#include "kmcp/motion_frame.h"
#include "suitsim/suitsim.h"
#include "support/ck_fixture.h"
#include "test_frames.h"

namespace {

using namespace kmcptest;

struct Reported {
  int sensorId;
  float values[10];
  bool operator==(const Reported& o) const {
    return sensorId == o.sensorId && std::memcmp(values, o.values, sizeof values) == 0;
  }
};

void collect(void* user, int sensorId, const float q[4], const float acc[3], const float gyro[3]) {
  Reported r{sensorId, {q[0], q[1], q[2], q[3], acc[0], acc[1], acc[2], gyro[0], gyro[1], gyro[2]}};
  static_cast<std::vector<Reported>*>(user)->push_back(r);
}

class KmcpSolverRoundTrip : public CkLibTest {
 protected:
  // What the library's raw-sensor callback reports for a stream pushed to avatar 0.
  std::vector<Reported> Reports(const suitsim::Recording& rec, const Bytes& stream) {
    CkLibRelease();
    CkLibInit();
    EXPECT_EQ(CkCreateAvatar(), 0);
    for (const suitsim::SensorBinding& s : rec.sensors)
      EXPECT_EQ(CkBindSensor(0, static_cast<unsigned>(s.bone), s.sensorId), 1);
    std::vector<Reported> reports;
    CkRegisterRawSensorDataCallback(&reports, collect);
    CkPushDataForAvatar(0, stream.data(), static_cast<int>(stream.size()));
    CkRegisterRawSensorDataCallback(nullptr, nullptr);
    return reports;
  }
};

TEST_F(KmcpSolverRoundTrip, ReEncodedSimulatorFramesReachTheLibraryUnchanged) {
  suitsim::Options options;
  options.postures = {};
  options.clipLength = 1.0;
  options.imperfections.orientationNoiseDeg = 0.5;  // values off the clip's smooth path
  options.imperfections.angularRateNoise = 0.3;
  const suitsim::Recording rec = suitsim::simulate(suitsim::clipPath("01_01.bvh"), options);
  const std::vector<std::uint8_t> original = rec.packetStream();

  // Decoded into records and built again, frame by frame, as the device layer does.
  Codec codec(kmcp::kDrivara);
  codec.Push(original);
  Bytes rebuilt;
  std::uint32_t id;
  while (MsgCodecNextId(codec.handle(), &id)) {
    ASSERT_EQ(id, kmcp::kMsgMotion);
    kmcp::DecodedMotion motion;
    ASSERT_EQ(MsgCodecDecode(codec.handle(), kmcp::kMsgDecodedMotion, &motion, sizeof motion, 1),
              sizeof motion);
    std::uint8_t frame[kmcp::kMotionFrameLength];
    ASSERT_EQ(kmcp::BuildType9Frame(&motion, frame, sizeof frame), sizeof frame);
    rebuilt.insert(rebuilt.end(), frame, frame + sizeof frame);
  }
  ASSERT_EQ(rebuilt.size(), original.size());
  EXPECT_TRUE(rebuilt == Bytes(original.begin(), original.end()));

  const std::vector<Reported> fromDevice = Reports(rec, Bytes(original.begin(), original.end()));
  const std::vector<Reported> fromCodec = Reports(rec, rebuilt);
  ASSERT_EQ(fromDevice.size(), 2 * original.size() / 37);
  EXPECT_TRUE(fromCodec == fromDevice);
}

}  // namespace
