// The legacy and Drivara protocols against the suit simulator's receiver and hub, over the
// serial transport on a pseudo-terminal: what each command sends and what it makes of the
// device's answers while the device streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <memory>
#include <vector>

#include "host_link.h"
#include "kmcp/crc8.h"
#include "suitsim/device/device.h"
#include "tlcore/comm/protocol/drivara_protocol.h"
#include "tlcore/comm/protocol/legacy_protocol.h"
#include "tlcore/comm/serial/serial_port_device.h"

namespace {

using tlcore::comm::internal::DrivaraProtocol;
using tlcore::comm::internal::LegacyProtocol;
using tlcore::comm::internal::Protocol;
using tlcore::comm::internal::SerialPortDescription;
using tlcore::comm::internal::SerialPortDevice;
using Ids = std::vector<std::uint8_t>;

// A simulated device and the application's serial transport opened on its pseudo-terminal.
struct Link {
  // Members are built in the order they are declared, so the simulated device and its
  // pseudo-terminal exist before the body asks for the path to open.
  explicit Link(const suitsim::DeviceOptions& options)
      : device(options, devicetest::ShortRecording(), suitsim::openPseudoTerminal()) {
    // The outcome is kept instead of asserted because GoogleTest's ASSERT macros cannot be used in
    // a constructor. Each test therefore asserts `opened` before it builds a protocol on the port.
    opened = port.Open(SerialPortDescription::FromName(QString::fromStdString(device.path())));
  }
  // The port closes while the simulated device is still there, since the body of a destructor runs
  // before any member is destroyed.
  ~Link() { port.Close(); }

  // Returned by value, so a test can keep a list and compare its frames while the device goes on
  // recording further commands.
  std::vector<suitsim::HostCommand> Commands() const { return device.status().commands; }

  // Must stay declared above `port`: the order makes the device the first to be built and the last
  // to be destroyed.
  suitsim::Device device;
  SerialPortDevice port;
  bool opened = false;
};

// An empty id list is passed on as it is. The Drivara tests below then count 17 sensors, or 18
// once they set `spare`.
suitsim::DeviceOptions simulatedDevice(suitsim::DeviceKind kind, Ids sensorIds = {}) {
  suitsim::DeviceOptions options;
  options.kind = kind;
  options.sensorIds = std::move(sensorIds);
  return options;
}

// A full suit's sensors as the system names them: 1..17 and the spare as 163.
Ids suitWithSpare() {
  Ids ids;
  for (std::uint8_t id = 1; id <= 17; ++id) ids.push_back(id);
  ids.push_back(163);
  return ids;
}

class MotionCounter : public Protocol::IMotionDataDelegate {
 public:
  // Counts calls without looking at the frame, so a test can tell that motion was delivered but
  // not from which sensor.
  void OnMotionData(MsgCodec*&, const std::uint8_t*, std::uint32_t) override { ++frames; }
  int frames = 0;
};

// ---- Legacy receiver ----------------------------------------------------------------------

TEST(LegacyProtocolOnTheSimulator, ListsStartsAndCollectsItsSensors) {
  Link link(simulatedDevice(suitsim::DeviceKind::Legacy, {1, 2, 17}));
  ASSERT_TRUE(link.opened);
  LegacyProtocol protocol(&link.port);
  EXPECT_EQ(protocol.Name(), "Legacy_" + link.port.GetName());

  // The stale 99 shows that the query replaces the caller's list; if it appended, the comparison
  // with {1, 2, 17} would fail.
  Ids ids = {99};
  std::uint32_t detail = 0;
  EXPECT_EQ(protocol.QuerySensorList(ids, detail), 6);  // a 12-byte list: three ids
  EXPECT_EQ(ids, Ids({1, 2, 17}));

  EXPECT_EQ(protocol.StartStream(), 0);
  std::uint32_t id = 0;
  // Collecting depends on frames already flowing. Without this wait a slow start could look like
  // the silent receiver of the next test, which gives 3 and no sensors.
  ASSERT_EQ(protocol.WaitAnyMessage(&id, 20000), 0);  // the stream has begun
  std::list<int> sensors = {42};
  EXPECT_EQ(protocol.CollectSensors(sensors), 0);
  EXPECT_EQ(sensors, std::list<int>({1, 2, 17}));
  EXPECT_EQ(protocol.Sleep(), 0);
}

TEST(LegacyProtocolOnTheSimulator, AQuietReceiverHasNoSensors) {
  Link link(simulatedDevice(suitsim::DeviceKind::Legacy, {1, 2, 17}));
  ASSERT_TRUE(link.opened);
  LegacyProtocol protocol(&link.port);
  // The stale 42 has to go even though the collection fails, so a caller never takes old ids for
  // present ones.
  std::list<int> sensors = {42};
  EXPECT_EQ(protocol.CollectSensors(sensors), 3);  // never started: a second of silence
  EXPECT_TRUE(sensors.empty());
}

TEST(LegacyProtocolOnTheSimulator, ARefusedQueryIsSentFourTimes) {
  Link link(simulatedDevice(suitsim::DeviceKind::Legacy));
  ASSERT_TRUE(link.opened);
  // The refusal has to outlast every repeat, or a later attempt would succeed and the command
  // count below would stop short of four.
  link.device.addFault({suitsim::FaultRule::Refuse, "sensor-query", -1});
  LegacyProtocol protocol(&link.port);
  Ids ids;
  std::uint32_t detail = 0;
  EXPECT_EQ(protocol.QuerySensorList(ids, detail), 1);
  const auto commands = link.Commands();
  ASSERT_EQ(commands.size(), 4u);
  // Whole frames are compared, sequence byte included, so a repeat sent under a new sequence
  // number would fail here.
  for (const auto& c : commands) EXPECT_EQ(c.frame, commands.front().frame);
}

// ---- Drivara hub --------------------------------------------------------------------------

TEST(DrivaraProtocolOnTheSimulator, AConnectStoresTheOnlineSensorsWithTheSpareAs163) {
  Link link(simulatedDevice(suitsim::DeviceKind::Drivara, {1, 18, 19}));
  ASSERT_TRUE(link.opened);
  DrivaraProtocol protocol(&link.port);
  EXPECT_EQ(protocol.Name(), "Drivara_" + link.port.GetName());
  EXPECT_EQ(protocol.LtsConnect(), 6);
  // Only the device's 18 is renamed to 163. The neighbouring 19 passes through unchanged, and the
  // order of the hub's list is kept.
  EXPECT_EQ(protocol.OnlineSensorIds(), Ids({1, 163, 19}));
  EXPECT_TRUE(protocol.State() & DrivaraProtocol::kConnected);
  EXPECT_EQ(link.Commands().front().name, "lts-connect");
  EXPECT_EQ(protocol.StopStream(), 0);
}

// The rate of a sensor that sends `frames` frames within one second of the codec's clock.
float rateOverOneSecond(DrivaraProtocol& protocol, int frames) {
  // The codec is driven directly through its own clock, which counts microseconds: 1000000 is one
  // second. A rate is the share of the expected frames that arrived, so 24 frames against 48
  // expected give 0.5.
  MsgCodec*& codec = protocol.Codec();
  std::uint64_t now = 1000000;
  MsgCodecSetClock(&codec, [&now] { return now; });
  MsgCodecRate(&codec, 1, 1);  // starts the sensor's timer, clears its counters
  for (int i = 0; i < frames; ++i) {
    // Builds a 37-byte motion frame: start byte, type 9, sequence, sensor 1, zeros, then the
    // checksum of bytes 0 to 34 at 35 and the end byte at 36. Each frame is popped after it is
    // counted, so the queue does not grow.
    std::uint8_t f[37] = {0xFD, 9, static_cast<std::uint8_t>(i), 1};
    f[35] = kmcp::Crc8(f, f + 35);
    f[36] = 0xFE;
    MsgCodecPush(&codec, f, 37);
    MsgCodecCountFrame(&codec);
    MsgCodecPop(&codec);
  }
  now += 1000000;
  const float rate = MsgCodecRate(&codec, 1, 1);
  // The clock installed above refers to the local `now`, so it must be replaced before returning;
  // the codec outlives this function and would otherwise read a dead variable.
  MsgCodecSetClock(&codec, {});
  return rate;
}

TEST(DrivaraProtocolOnTheSimulator, CollectsTheStreamingSensorsAndExpects48FramesASecond) {
  suitsim::DeviceOptions options = simulatedDevice(suitsim::DeviceKind::Drivara);
  options.spare = true;
  Link link(options);
  ASSERT_TRUE(link.opened);
  DrivaraProtocol protocol(&link.port);
  EXPECT_EQ(protocol.Connect(), 6);
  int seen = 0;
  EXPECT_EQ(protocol.CollectSensors([&](const std::uint8_t* frame, std::uint32_t length) {
    EXPECT_EQ(length, 37u);
    EXPECT_EQ(frame[1], 9);
    ++seen;
  }),
            18u);
  const Ids expected = suitWithSpare();
  EXPECT_EQ(protocol.CollectedSensorIds(), expected);
  EXPECT_TRUE(protocol.OnlineSensorIds().empty());  // the collection forgets the connect's list
  EXPECT_EQ(protocol.SensorCount(), 18u);
  // A lower bound, because sensors that were found early may send again before the last of the 18
  // is heard.
  EXPECT_GE(seen, 18);
  EXPECT_TRUE(protocol.State() & DrivaraProtocol::kSensorsCollected);
  EXPECT_FLOAT_EQ(rateOverOneSecond(protocol, 24), 0.5f);  // 24 of the 48 expected
}

TEST(DrivaraProtocolOnTheSimulator, CompassValuesReachTheSensorModeCommandsTheHub) {
  Link link(simulatedDevice(suitsim::DeviceKind::Drivara));
  ASSERT_TRUE(link.opened);
  DrivaraProtocol protocol(&link.port);
  float values[12];
  // Twelve different values from -1.0 to 1.75, so a swapped or missing one shows up in the byte
  // comparison below.
  for (int i = 0; i < 12; ++i) values[i] = 0.25f * static_cast<float>(i) - 1.0f;
  EXPECT_EQ(protocol.ConfigCompass(163, values, 12), 0);
  const suitsim::HostCommand compass = link.Commands().back();
  EXPECT_EQ(compass.name, "compass-values");
  // Seven bytes come before the values, twelve floats take 48 and two bytes follow: 57. The
  // destination is 18 because the system's 163 is turned back into the device's id.
  ASSERT_EQ(compass.frame.size(), 57u);
  EXPECT_EQ(compass.destination(), 18);
  EXPECT_EQ(std::memcmp(compass.frame.data() + 7, values, sizeof values), 0);

  // Code 38 has neither flag: the row's fixed bytes to the hub, which takes them for a connect
  // and answers with data, so a command waiting for a plain result fails after four attempts.
  EXPECT_EQ(protocol.SetSensorMode(163, 5), 2);
  const auto commands = link.Commands();
  // One compass command and four attempts at the mode command. The loop starts at 1 to step over
  // the compass frame.
  ASSERT_EQ(commands.size(), 5u);
  for (std::size_t i = 1; i < commands.size(); ++i) {
    const auto& frame = commands[i].frame;
    ASSERT_EQ(frame.size(), 13u);
    EXPECT_EQ(frame[4], 0xB0);
    EXPECT_EQ(Ids(frame.begin() + 5, frame.begin() + 11), Ids({1, 3, 1, 0, 0, 0}));
    EXPECT_EQ(frame, commands[1].frame);
  }
}

TEST(DrivaraProtocolOnTheSimulator, ATwoStepAnswerGivesTheSensorCount) {
  Link link(simulatedDevice(suitsim::DeviceKind::Drivara));
  ASSERT_TRUE(link.opened);
  link.device.addFault({suitsim::FaultRule::TwoStepResult, "connect", 1});
  DrivaraProtocol protocol(&link.port);
  // The call ends with 3 where a full connect gives 6, so the sensor count is learnt while the
  // connected flag stays clear.
  EXPECT_EQ(protocol.Connect(), 3);
  EXPECT_EQ(protocol.SensorCount(), 17u);
  EXPECT_FALSE(protocol.State() & DrivaraProtocol::kConnected);
}

TEST(DrivaraProtocolOnTheSimulator, HubAndSensorQueriesWhileTheHubStreams) {
  suitsim::DeviceOptions options = simulatedDevice(suitsim::DeviceKind::Drivara);
  options.spare = true;
  Link link(options);
  ASSERT_TRUE(link.opened);
  DrivaraProtocol protocol(&link.port);
  MotionCounter motion;
  protocol.SetMotionDataDelegate(&motion);
  EXPECT_EQ(protocol.Connect(), 6);
  // Two instants of 18 sensors put at least 36 motion frames ahead of the hub's answer, which is
  // what the delegate count after the query relies on.
  ASSERT_TRUE(link.device.waitFor([](const auto& s) { return s.instantsSent >= 2; }, 20));

  EXPECT_EQ(protocol.QueryHubCommunicationFrequency(), 0);
  EXPECT_GE(motion.frames, 2 * 18);  // the queued stream reached its delegate meanwhile
  EXPECT_TRUE(protocol.IsHubChannelKnown());
  EXPECT_EQ(protocol.HubChannel(), 2440u);

  EXPECT_EQ(protocol.QueryHubFirmwareVersion(), 0);
  EXPECT_TRUE(protocol.State() & DrivaraProtocol::kFirmwareKnown);
  const auto version = protocol.HubFirmwareVersion();
  // The version's value is not pinned; sixteen zero bytes would mean that the answer was never
  // stored.
  EXPECT_NE(std::count(version.begin(), version.end(), 0), 16);

  kmcp::drivara::HubIdentity identity{};
  EXPECT_EQ(protocol.QueryHubPid(163, &identity), 0);
  EXPECT_EQ(std::string(identity.letters, 5), "KCH01");
  EXPECT_EQ(link.Commands().back().destination(), 0xB0);  // code 32 has no destination flag

  std::vector<kmcp::drivara::KMCP_SENSOR_FIRMWARE_VERSION> firmware;
  EXPECT_EQ(protocol.QuerySensorsFirmware(firmware), 6);
  ASSERT_EQ(firmware.size(), 18u);
  EXPECT_EQ(firmware[17].sensorId, 18);  // the record keeps the device's id

  const Ids expected = suitWithSpare();
  Ids ids;
  EXPECT_EQ(protocol.SetAllSensorsMode(ids, 2), 6);
  EXPECT_EQ(ids, expected);
  // Emptied so that the ids checked next must come from the second command and cannot be left over
  // from the first.
  ids.clear();
  EXPECT_EQ(protocol.AllSensorsCommand(ids, 2), 6);
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(protocol.AllSensorsCommand(ids, 4), 4);  // no such selector

  EXPECT_EQ(protocol.Command47(), 0);
  EXPECT_FALSE(protocol.IsTransmitting());
}

}  // namespace
