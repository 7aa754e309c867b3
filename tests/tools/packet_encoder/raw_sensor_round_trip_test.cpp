// Encoded packets pushed through the C interface come back through the raw-sensor-data callback.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "CkLib.h"
#include "packet_encoder/packet_encoder.h"
#include "support/ck_fixture.h"
#include "support/sensor_samples.h"

namespace {

// Encodes sensor samples into device frames, pushes them with CkPushData and compares what the
// callback delivers with what went in. SetUp registers collect with the address of received_, so
// calls caused by a push append Received records there. The tests bind sensors first, since
// samples of unbound ones do not reach the callback, and clear received_ between pushes that are
// counted separately.
struct Received {
  int sensorId;
  float quaternion[4];
  float acceleration[3];
  float gyro[3];
};

void collect(void* user, int sensorId, const float q[4], const float a[3], const float g[3]) {
  Received r{sensorId, {q[0], q[1], q[2], q[3]}, {a[0], a[1], a[2]}, {g[0], g[1], g[2]}};
  // The cast is unchecked: the user pointer registered along with this function has to be a vector
  // of Received.
  static_cast<std::vector<Received>*>(user)->push_back(r);
}

class RawSensorRoundTrip : public CkLibTest {
 protected:
  void SetUp() override {
    CkLibTest::SetUp();
    ASSERT_EQ(CkCreateAvatar(), 0);
    CkRegisterRawSensorDataCallback(&received_, collect);
  }
  void Push(const std::vector<std::uint8_t>& bytes) {
    CkPushData(bytes.data(), static_cast<int>(bytes.size()));
  }
  void ExpectMatches(const Received& r, const tk::SensorSample& s, float countsPerG) {
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(r.quaternion[i], s.quaternion[i] * testsupport::kDecodedQuaternionScale, 2e-5f);
    }
    for (int i = 0; i < 3; ++i) {
      // The callback's gyro is in radians and the sample's angularRate in degrees, hence the
      // division by pi / 180.
      EXPECT_NEAR(r.gyro[i] / 0.017453f, s.angularRate[i], 1.6f + 1e-3f);
      // The tolerance is one count: 1/256 = 0.0039 g, or 1/128 = 0.0078 g for the coarser
      // accelerator type.
      EXPECT_NEAR(r.acceleration[i], s.acceleration[i], 1.0f / countsPerG + 1e-6f);
    }
  }
  std::vector<Received> received_;
};

TEST_F(RawSensorRoundTrip, TwoSamplesPerPacketOfABoundSensor) {
  ASSERT_EQ(CkBindSensor(0, 0, 1), 1);
  ASSERT_EQ(CkBindSensor(0, 12, 13), 1);
  ASSERT_EQ(CkSetSensorAcceleratorType(0, 12, 1), 0);
  std::mt19937 rng(4);
  std::uniform_real_distribution<float> rate(-3000.0f, 3000.0f);
  std::uniform_real_distribution<float> acc(-7.5f, 7.5f);
  for (int frame = 0; frame < 20; ++frame) {
    std::vector<tk::SensorFrameSamples> sensors;
    for (std::uint8_t id : {1, 13}) {
      tk::SensorFrameSamples s = testsupport::sensorFrameSamples(id, frame);
      // Must agree with the type set for bone 12 above, to which sensor 13 is bound.
      s.acceleratorType = id == 13 ? 1 : 0;
      for (tk::SensorSample* sample : {&s.first, &s.second}) {
        for (int i = 0; i < 3; ++i) {
          sample->angularRate[i] = rate(rng);
          sample->acceleration[i] = acc(rng);
        }
      }
      sensors.push_back(s);
    }
    received_.clear();
    Push(tk::encodeDeviceFrame(static_cast<std::uint8_t>(frame), sensors));
    // Two sensors times two samples. They arrive grouped by sensor, first sample before second, so
    // k = 1 reads entries 2 and 3. The assertion also guards that indexing.
    ASSERT_EQ(received_.size(), 4u);
    for (std::size_t k = 0; k < 2; ++k) {
      const float counts = sensors[k].acceleratorType == 1 ? 128.0f : 256.0f;
      EXPECT_EQ(received_[2 * k].sensorId, sensors[k].sensorId);
      EXPECT_EQ(received_[2 * k + 1].sensorId, sensors[k].sensorId);
      ExpectMatches(received_[2 * k], sensors[k].first, counts);
      ExpectMatches(received_[2 * k + 1], sensors[k].second, counts);
    }
  }
  EXPECT_EQ(CkGetLastErrorCode(), 0);
}

TEST_F(RawSensorRoundTrip, UnboundSensorsAndPushedSamplesDoNotFire) {
  ASSERT_EQ(CkBindSensor(0, 0, 1), 1);
  Push(testsupport::deviceFrame(0, {2, 3, 200}));
  EXPECT_TRUE(received_.empty());
  Push(testsupport::deviceFrame(0, {1}));
  EXPECT_EQ(received_.size(), 2u);

  received_.clear();
  SensorData sample{1, {1, 0, 0, 0}, {0, 0, 256}, {0, 0, 0}};
  EXPECT_EQ(CkPushSensorData(0, 0, &sample, 1), 0);
  EXPECT_TRUE(received_.empty()) << "decoded samples bypass the raw-sensor output";
}

TEST_F(RawSensorRoundTrip, NullFunctionSwitchesTheCallbackOff) {
  ASSERT_EQ(CkBindSensor(0, 0, 1), 1);
  // Replaces the registration made in SetUp; sensor 1 stays bound, so the missing function alone
  // accounts for the silence.
  CkRegisterRawSensorDataCallback(&received_, nullptr);
  Push(testsupport::deviceFrame(0, {1}));
  EXPECT_TRUE(received_.empty());
}

}  // namespace
