// The device's answers and stream, driven without a thread on a clock the test sets, and read
// back with the application's codec.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "ck/input/crc8.h"
#include "host_link.h"
#include "kmcp/records.h"
#include "suitsim/device/hub_logic.h"

namespace {

using namespace devicetest;

// The logic with a codec on the host's side.
class LogicRun : public HostSide {
 public:
  // The host's codec family is chosen apart from the device's kind, so a test can probe a device
  // with a codec of another family. The recording is the shared one and is not simulated again.
  explicit LogicRun(suitsim::DeviceOptions options, std::uint32_t family = kmcp::kDrivara)
      : HostSide(family), logic(options, ShortRecording()) {}

  // Replies are split into messages before this returns, so a test can check them straight after
  // the call. Motion appears only once AdvanceTo runs, even when the command starts the stream.
  void Send(const Bytes& frame, double now) {
    logic.receive(frame.data(), frame.size(), now);
    Drain();
  }
  // Returns the frame as the codec built it, so a test can compare its sequence number in byte 2
  // with the reply's, or send the same bytes again.
  Bytes SendCommand(std::uint32_t code, double now, const Bytes& payload = {},
                    std::uint8_t destination = 0) {
    Bytes frame = Command(code, payload, destination);
    Send(frame, now);
    return frame;
  }
  // Every instant due by `now`, however many the output holds at once.
  void AdvanceTo(double now) {
    // The body runs at least once, even when nothing is due. The loop ends only when nextDue()
    // lies beyond now, so an idle hub has to report a later time.
    do {
      logic.advance(now);
      Drain();
    } while (logic.nextDue() <= now);
  }
  void Drain() {
    // The bytes are taken before they are consumed, because Take reads straight from the logic's
    // own buffer. Take leaves the logic alone, so both calls see the same size.
    Take(logic.pendingData(), logic.pendingSize());
    logic.consumeOutput(logic.pendingSize());
  }
  // Copies the motion frames in order of arrival, leaving out replies. That order lets the tests
  // work out an instant and a sensor from a frame's index.
  std::vector<Message> Motion() const {
    std::vector<Message> motion;
    for (const Message& m : messages)
      if (m.id == kmcp::kMsgMotion) motion.push_back(m);
    return motion;
  }

  // Calls made directly on the logic do not drain it. Their output would reach messages with the
  // next Send or AdvanceTo.
  suitsim::HubLogic logic;
};

// The kind stays at its default. With the spare the hub has 18 sensors, the last under id 18;
// without it 17, which is why the expected counts differ between tests.
suitsim::DeviceOptions Drivara(bool spare = true) {
  suitsim::DeviceOptions o;
  o.spare = spare;
  return o;
}

// Each actor brings a block of 17 sensors, so two actors use ids 1 to 34.
suitsim::DeviceOptions Legacy(int actors = 1) {
  suitsim::DeviceOptions o;
  o.kind = suitsim::DeviceKind::Legacy;
  o.actors = actors;
  return o;
}

// Overwrites the byte before the end mark with the CRC of all bytes ahead of it, the start byte
// included. In a 13-byte frame, byte 11 receives the CRC of bytes 0 to 10, so the caller may put
// anything there. The frame needs at least two bytes.
Bytes WithCrc(Bytes frame) {
  frame[frame.size() - 2] = ck::crc8(frame.data(), frame.size() - 2);
  return frame;
}

// The ids listed by a data reply, from its byte 7 to its CRC.
Bytes ListedIds(const Message& m) { return Bytes(m.frame.begin() + 7, m.frame.end() - 2); }

// A hub answers the probe with an acknowledgement, a result and an identity record, while a legacy
// suit sends a single frame. The count of messages therefore tells them apart before any record is
// decoded.
TEST(DeviceIdentity, TheProbeFindsEachFamily) {
  LogicRun hub(Drivara());
  hub.SendCommand(kmcp::kCmdIdentityProbe, 0, {}, 0xC0);
  ASSERT_EQ(hub.messages.size(), 3u);
  EXPECT_EQ(hub.messages[0].frame,
            Bytes({0xFD, 0x02, 0x00, 0xC0, 0xA0, 0x02, 0x15, 0x00, 0x00, 0x00, 0x00, 0xE8, 0xFE}));
  EXPECT_EQ(hub.messages[1].id, kmcp::kMsgResult);
  ASSERT_EQ(hub.messages[2].id, 0x04150000u);
  // The probe reads the reply with the Tamber decoder.
  kmcp::tamber::HubIdentity identity;
  // The decoded bytes are a temporary that lives until the end of this statement, so they are
  // copied into the record at once. The decoder must yield at least sizeof identity bytes.
  std::memcpy(&identity, HostSide::Decode(hub.messages[2], 0x04150000, kmcp::kTamber).data(),
              sizeof identity);
  // The length is given because the five letters need not end in a null.
  EXPECT_EQ(std::string(identity.letters, 5), "KCH01");

  suitsim::DeviceOptions early = Drivara();
  early.identity = "CKH07";
  early.serial = 42;
  LogicRun tamberLike(early);
  tamberLike.SendCommand(kmcp::kCmdIdentityProbe, 0, {}, 0xC0);
  ASSERT_EQ(tamberLike.messages.size(), 3u);
  std::memcpy(&identity, HostSide::Decode(tamberLike.messages[2], 0x04150000, kmcp::kTamber).data(),
              sizeof identity);
  EXPECT_EQ(std::string(identity.letters, 5), "CKH07");
  EXPECT_EQ(+identity.serial, 42u);

  LogicRun legacy(Legacy());
  legacy.SendCommand(kmcp::kCmdIdentityProbe, 0, {}, 0xC0);
  ASSERT_EQ(legacy.messages.size(), 1u);
  EXPECT_EQ(legacy.messages[0].frame,
            Bytes({0xFD, 0x06, 0x00, 0xB0, 0xA0, 0x02, 0x15, 0x00, 0x05, 0x03, 0xC0, 0x7B, 0xFE}));
}

TEST(DeviceConnect, DrivaraListsItsSensorsAndStreamsFromTheEndOfTheExchange) {
  // Both commands get the same exchange; only byte 6 of the acknowledgement tells them apart, 2
  // for command 7 and 3 for command 8.
  for (std::uint32_t command : {7u, 8u}) {
    LogicRun hub(Drivara());
    hub.AdvanceTo(4.0);
    EXPECT_TRUE(hub.messages.empty()) << "nothing streams before the connect";
    hub.SendCommand(command, 5.0);
    ASSERT_EQ(hub.messages.size(), 3u);
    EXPECT_EQ(hub.messages[0].frame, WithCrc({0xFD, 0x02, 0x00, 0xB0, 0xA0, 0x01,
                                              static_cast<std::uint8_t>(command == 7 ? 0x02 : 0x03),
                                              0, 0, 0, 0, 0, 0xFE}));
    // The last of these three bytes is the sensor count, 18 with the spare, and matches the length
    // of the list in the next message.
    EXPECT_EQ(Bytes(hub.messages[1].frame.begin() + 8, hub.messages[1].frame.begin() + 11),
              Bytes({1, 7, 18}));
    ASSERT_EQ(hub.messages[2].id, 0x04750000u);
    EXPECT_EQ(ListedIds(hub.messages[2]),
              Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
    // The schedule counts from the connect at 5.0 and not from time zero, so exactly one instant
    // is due here.
    hub.AdvanceTo(5.0);
    EXPECT_EQ(hub.Motion().size(), 18u) << "the first instant falls due at once";
  }
}

// Instant k falls due k/48 s after the stream starts, however late the device looks; each is
// every sensor's frame in a row under one sequence number, the next number for the next instant.
TEST(DeviceStream, InstantsFollowAnAbsoluteScheduleOfFortyEightASecond) {
  LogicRun hub(Drivara(false));
  hub.SendCommand(kmcp::kCmdConnect, 100.0);
  const struct {
    double time;
    std::size_t instants;
  } steps[] = {{100.0, 1}, {100.3, 15}, {100.3, 15}, {101.0, 49}, {103.5, 169}, {103.51, 169}};
  // At 100.3 the stream is 0.3 s old and 0.3 * 48 = 14.4, so instants 0 to 14 are due, 15 in all.
  // Looking again at the same time adds none. At 103.51 the product is 168.48, which still gives
  // 169.
  for (const auto& step : steps) {
    hub.AdvanceTo(step.time);
    EXPECT_EQ(hub.Motion().size(), 17 * step.instants) << "at " << step.time;
    EXPECT_EQ(hub.logic.status().instantsSent, step.instants);
  }
  const std::vector<Message> motion = hub.Motion();
  for (std::size_t i = 0; i < motion.size(); ++i) {
    // Frame 40, for example, belongs to instant 40 / 17 = 2 and comes from sensor 40 % 17 + 1 = 7.
    // Motion has its own numbering from 0, whatever the replies to the connect used.
    EXPECT_EQ(motion[i].frame[2], static_cast<std::uint8_t>(i / 17)) << i;
    EXPECT_EQ(motion[i].frame[3], i % 17 + 1) << i;
  }
  EXPECT_EQ(MsgCodecLostCount(hub.codec(), 1), 0u);
  EXPECT_EQ(MsgCodecReceivedCount(hub.codec(), 17), 169u);
}

// A legacy suit and a Drivara hub number their sensors by bone, as the application's join map of
// those families expects: bones 0 to 15 carry ids 1 to 16, Spine2 17. Each id streams the motion
// of its bone's sensor in the recording, whatever id the recording gave it.
TEST(DeviceStream, EachSensorStreamsItsBoneUnderTheIdTheSuitGivesThatBone) {
  const suitsim::Recording& recording = *ShortRecording();
  for (suitsim::DeviceKind kind : {suitsim::DeviceKind::Drivara, suitsim::DeviceKind::Legacy}) {
    suitsim::DeviceOptions options;
    options.kind = kind;
    const bool legacy = kind == suitsim::DeviceKind::Legacy;
    LogicRun hub(options, legacy ? kmcp::kLegacy : kmcp::kDrivara);
    // A legacy suit streams only after the start command, while a hub starts with its connect.
    hub.SendCommand(legacy ? kmcp::kCmdStartStream : kmcp::kCmdConnect, 0);
    hub.AdvanceTo(0.0);
    const std::vector<Message> motion = hub.Motion();
    ASSERT_EQ(motion.size(), 17u);
    for (const Message& m : motion) {
      const std::uint8_t id = m.frame[3];
      // Id 1 gives bone 0 and id 16 gives bone 15; id 17 breaks the pattern and is looked up by
      // name.
      const int bone = id <= 16 ? id - 1 : ck::kSpine2;
      int played = -1;
      for (std::size_t i = 0; i < recording.sensors.size(); ++i) {
        if (recording.sensors[i].bone == bone) played = static_cast<int>(i);
      }
      ASSERT_GE(played, 0) << "id " << int(id);
      // The sequence number and id are taken from the received frame, so this comparison tests the
      // rest of the packet: that the motion is the one recorded for this bone.
      const auto expected = recording.sensorPacket(0, played, m.frame[2], id);
      EXPECT_EQ(m.frame, Bytes(expected.begin(), expected.end())) << "id " << int(id);
    }
  }
}

TEST(DeviceStream, StopSleepAndPowerOffEndIt) {
  for (suitsim::DeviceKind kind : {suitsim::DeviceKind::Drivara, suitsim::DeviceKind::Legacy}) {
    for (std::uint32_t stop : {18u, 12u, 0u}) {
      suitsim::DeviceOptions options;
      options.kind = kind;
      LogicRun hub(options, kind == suitsim::DeviceKind::Legacy ? kmcp::kLegacy : kmcp::kDrivara);
      hub.SendCommand(
          kind == suitsim::DeviceKind::Legacy ? kmcp::kCmdStartStream : kmcp::kCmdConnect, 0);
      hub.AdvanceTo(0.5);
      hub.SendCommand(stop, 0.5);
      // Counted after the stop command, so frames drained along with its reply are included. The
      // 2.5 s that follow would add 120 instants if the stream went on.
      const std::size_t sent = hub.Motion().size();
      EXPECT_GT(sent, 0u);
      hub.AdvanceTo(3.0);
      EXPECT_EQ(hub.Motion().size(), sent) << "command " << stop;
      EXPECT_FALSE(hub.logic.status().streaming);
    }
  }
}

TEST(DeviceStream, LegacyListsActorsInBlocksAndStreamsOnlyAfterStart) {
  LogicRun legacy(Legacy(2), kmcp::kLegacy);
  legacy.SendCommand(kmcp::kCmdConnect, 0);  // the legacy sensor query
  // The list of ids is again the third message, but here the query does not start the stream, as
  // the empty motion two seconds later shows.
  ASSERT_EQ(legacy.messages.size(), 3u);
  ASSERT_EQ(legacy.messages[2].id, 0x04700000u);
  Bytes ids;
  for (std::uint8_t id = 1; id <= 34; ++id) ids.push_back(id);
  EXPECT_EQ(ListedIds(legacy.messages[2]), ids);
  legacy.AdvanceTo(2.0);
  EXPECT_TRUE(legacy.Motion().empty());
  legacy.SendCommand(kmcp::kCmdStartStream, 2.0);
  legacy.AdvanceTo(2.0);
  EXPECT_EQ(legacy.Motion().size(), 34u);
  EXPECT_EQ(legacy.Motion()[33].frame[3], 34);
}

// The sequence of message ids a command gets, with the bytes each key frame must show.
TEST(DeviceFaults, EachFaultShowsAsAsked) {
  using K = suitsim::FaultRule;
  const struct {
    const char* what;
    suitsim::FaultRule rule;
    std::vector<std::uint32_t> ids;
    bool streams;
  } cases[] = {
      {"refused", {K::Refuse, "connect", -1}, {kmcp::kMsgAck}, false},
      {"no acknowledgement", {K::NoAck, "", -1}, {}, false},
      {"wrong sequence", {K::WrongSequenceAck, "connect", -1}, {kmcp::kMsgAck}, false},
      {"two-step result",
       {K::TwoStepResult, "connect", -1},
       {kmcp::kMsgAck, kmcp::kMsgResult, kmcp::kMsgResult},
       true},
      {"production for data",
       {K::ProductionForData, "", -1},
       {kmcp::kMsgAck, kmcp::kMsgResult, kmcp::kMsgProduction},
       true},
      {"a fault of another command",
       {K::Refuse, "identity", -1},
       {kmcp::kMsgAck, kmcp::kMsgResult, 0x04750000},
       true},
  };
  for (const auto& c : cases) {
    suitsim::DeviceOptions options = Drivara();
    options.faults = {c.rule};
    // Each case gets a fresh hub and codec, so neither sequence numbers nor used-up faults carry
    // over from the case before.
    LogicRun hub(options);
    const Bytes command = hub.SendCommand(kmcp::kCmdConnect, 0);
    std::vector<std::uint32_t> ids;
    for (const Message& m : hub.messages) ids.push_back(m.id);
    EXPECT_EQ(ids, c.ids) << c.what;
    hub.AdvanceTo(0.1);
    EXPECT_EQ(!hub.Motion().empty(), c.streams) << c.what;
    // Without an acknowledgement there is no first message to look into.
    if (c.ids.empty()) continue;
    const Bytes& ack = hub.messages[0].frame;
    // Byte 2 repeats the command's sequence number, which is how the host matches the two; the
    // wrong one is one higher. Byte 10 is 1 for a refusal and 0 otherwise. A refusal meant for
    // another command leaves the connect's at 0.
    EXPECT_EQ(ack[2], c.rule.kind == K::WrongSequenceAck ? command[2] + 1 : command[2]) << c.what;
    EXPECT_EQ(ack[10], c.rule.kind == K::Refuse && c.rule.command == "connect" ? 1 : 0) << c.what;
    if (c.rule.kind == K::TwoStepResult) {
      EXPECT_EQ(Bytes(hub.messages[1].frame.begin() + 8, hub.messages[1].frame.begin() + 11),
                Bytes({1, 1, 0}));
      EXPECT_EQ(hub.messages[2].frame[10], 18) << "the second result carries the sensor count";
    }
    if (c.rule.kind == K::ProductionForData) {
      EXPECT_EQ(hub.messages[2].frame[2], command[2]);
    }
  }
}

// The rule's last number is how often the fault strikes. The first two sends get one refusal each,
// and the third gets acknowledgement, result and list, which makes five messages. All three
// commands are logged, refused or not.
TEST(DeviceFaults, ACountedFaultWearsOff) {
  suitsim::DeviceOptions options = Drivara();
  options.faults = {{suitsim::FaultRule::Refuse, "connect", 2}};
  LogicRun hub(options);
  const Bytes command = hub.SendCommand(kmcp::kCmdConnect, 0);
  hub.Send(command, 0.5);  // resent under the same sequence number
  hub.Send(command, 1.0);
  ASSERT_EQ(hub.messages.size(), 5u);
  EXPECT_EQ(hub.messages[0].frame[10], 1);
  EXPECT_EQ(hub.messages[1].frame[10], 1);
  EXPECT_EQ(hub.messages[2].frame[10], 0);
  EXPECT_EQ(hub.messages[4].id, 0x04750000u);
  EXPECT_EQ(hub.logic.status().commands.size(), 3u);
}

TEST(DeviceFaults, ASilentDeviceAnswersAndStreamsNothing) {
  LogicRun hub(Drivara());
  hub.logic.setSilent(true);
  hub.SendCommand(kmcp::kCmdConnect, 0);
  hub.AdvanceTo(1.0);
  EXPECT_TRUE(hub.messages.empty());
  EXPECT_EQ(hub.logic.status().commands.size(), 1u) << "it still hears the command";
  hub.logic.setSilent(false);
  hub.SendCommand(kmcp::kCmdConnect, 1.0);
  hub.AdvanceTo(1.0);
  // Three replies and one instant of 18 sensors. Had the silent connect started a stream at 0, 49
  // instants would have been due by 1.0.
  EXPECT_EQ(hub.messages.size(), 3u + 18u);
}

// Noise between frames, sensors missing from instants: every frame that was sent is found, and
// each instant keeps one sequence number.
TEST(DeviceFaults, NoiseAndMissingSensors) {
  suitsim::DeviceOptions options = Drivara();
  options.noiseBytes = 7;
  options.missingSensorIds = {3};
  options.missingSensorRate = 0.2;
  LogicRun hub(options);
  hub.SendCommand(kmcp::kCmdConnect, 0);
  hub.AdvanceTo(2.0);
  EXPECT_EQ(CountOf(hub.messages, 0x04750000), 1u);
  const std::vector<Message> motion = hub.Motion();
  EXPECT_EQ(motion.size(), hub.logic.status().motionFramesSent);
  // Two seconds hold 97 instants, and 17 of the 18 sensors are left without id 3, so 1649 frames
  // would be sent with no further loss. Losing a fifth leaves about 1319; the lower bound of 989
  // leaves room for an uneven draw.
  EXPECT_LT(motion.size(), 97u * 17u);
  EXPECT_GT(motion.size(), 97u * 17u * 6 / 10);
  std::set<std::uint8_t> sensors;
  for (std::size_t i = 0; i < motion.size(); ++i) {
    sensors.insert(motion[i].frame[3]);
    if (i > 0) {
      // The difference is taken modulo 256, so going from 255 to 0 counts as one step. Within an
      // instant the ids must rise, and a step of more than one would mean an instant without a
      // single frame.
      const int step = (motion[i].frame[2] - motion[i - 1].frame[2] + 256) % 256;
      EXPECT_TRUE(step == 0 ? motion[i].frame[3] > motion[i - 1].frame[3] : step == 1) << i;
    }
  }
  EXPECT_EQ(sensors.count(3), 0u);
  EXPECT_EQ(sensors.size(), 17u);
}

TEST(DeviceFaults, AHubStreamingWhenProbedStillAnswersIt) {
  suitsim::DeviceOptions options = Drivara();
  options.streamAtStart = true;
  LogicRun hub(options);
  hub.AdvanceTo(0.2);
  EXPECT_FALSE(hub.Motion().empty());
  hub.SendCommand(kmcp::kCmdIdentityProbe, 0.2, {}, 0xC0);
  hub.AdvanceTo(0.4);
  // Replies are counted by id here because motion frames lie between them, so their positions in
  // messages are not fixed.
  EXPECT_EQ(CountOf(hub.messages, kmcp::kMsgAck), 1u);
  EXPECT_EQ(CountOf(hub.messages, 0x04150000), 1u);
}

// Hub and sensor queries of the Drivara protocol, decoded by the Drivara family's decoders.
TEST(DeviceQueries, DrivaraRepliesDecode) {
  LogicRun hub(Drivara());
  hub.SendCommand(kmcp::kCmdHubFirmwareQuery, 0, {}, 0xB0);
  // No stream has been started, so the last message is the reply to the command just sent. The
  // queries below rely on this too.
  ASSERT_EQ(hub.messages.back().id, 0x0401B000u) << "a 21-byte version reply from the hub";
  hub.SendCommand(kmcp::kCmdHubChannelQuery, 0);
  ASSERT_EQ(hub.messages.back().id, 0x04120000u);
  kmcp::RadioChannel channel;
  std::memcpy(&channel, HostSide::Decode(hub.messages.back(), 0x04120000, kmcp::kDrivara).data(),
              4);
  EXPECT_EQ(channel.megahertz, 2440u);
  // The first byte is a letter here: 'c' takes the hub from 2440 to 2403 MHz, as the next query
  // shows. The radio tests further down put a frequency in the same four bytes.
  hub.SendCommand(kmcp::kCmdHubChannelSwitch, 0, {'c', 0, 0, 0});
  hub.SendCommand(kmcp::kCmdHubChannelQuery, 0);
  std::memcpy(&channel, HostSide::Decode(hub.messages.back(), 0x04120000, kmcp::kDrivara).data(),
              4);
  EXPECT_EQ(channel.megahertz, 2403u);

  hub.SendCommand(kmcp::kCmdSensorFirmwareQuery, 0);
  ASSERT_EQ(hub.messages.back().id, 0x0471B000u);
  const Bytes versions = HostSide::Decode(hub.messages.back(), 0x0471B000, kmcp::kDrivara);
  // A 4-byte head is followed by 21 bytes for each of 18 sensors. The last entry starts at 4 + 21
  // * 17 = 361 with its sensor's id.
  ASSERT_EQ(versions.size(), 4 + 21 * 18u);
  EXPECT_EQ(versions[4 + 21 * 17], 18) << "the spare, as the hub knows it";

  hub.SendCommand(kmcp::kCmdAllSensorsMode, 0, {3});
  ASSERT_EQ(hub.messages.back().id, 0x047A0000u);
  EXPECT_EQ(HostSide::Decode(hub.messages.back(), 0x047A0000, kmcp::kDrivara).size(), 8 + 18u);
}

TEST(DeviceQueries, CompassSamplesFlowWhileCollectionRuns) {
  LogicRun hub(Drivara(false));
  hub.SendCommand(kmcp::kCmdCompassData, 0, {1}, 0xB0);
  hub.AdvanceTo(0.5);
  const std::size_t samples = CountOf(hub.messages, 0x04080000);
  // Samples keep the 48 Hz schedule of motion: half a second gives instants 0 to 24, so 25 from
  // each of 17 sensors.
  EXPECT_EQ(samples, 17u * 25u);
  EXPECT_TRUE(hub.Motion().empty());
  for (const Message& m : hub.messages) {
    if (m.id != 0x04080000) continue;
    kmcp::drivara::CompassSample s;
    std::memcpy(&s, HostSide::Decode(m, 0x04080000, kmcp::kDrivara).data(), sizeof s);
    // The unary plus hands the check a promoted copy of the field instead of a reference into the
    // record.
    EXPECT_GE(+s.source, 1);
    EXPECT_LE(+s.source, 17);
    const double x = static_cast<std::int16_t>(s.values[0]),
                 y = static_cast<std::int16_t>(s.values[1]),
                 z = static_cast<std::int16_t>(s.values[2]);
    // The length should be about 474.1 in whatever direction the sensor points. Storing the three
    // axes as whole numbers shifts it by less than 2, even if they are cut off and not rounded.
    EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), std::hypot(220.0, 420.0), 2.0);
  }
  hub.SendCommand(kmcp::kCmdCompassData, 0.5, {4}, 0xB0);
  hub.AdvanceTo(1.0);
  EXPECT_EQ(CountOf(hub.messages, 0x04080000), samples);
}

// Every kind of frame the codec builds is read back whole by the device, from bytes pushed one by
// one with stray bytes between them.
TEST(DeviceHostFrames, TheDeviceReadsEveryFrameTheCodecBuilds) {
  HostSide tamber(kmcp::kTamber);
  // The payloads are awkward on purpose: 300 and 512 bytes do not fit a one-byte length, and the
  // firmware block consists wholly of 0xFD, the byte that starts a frame.
  const std::vector<Bytes> frames = {
      tamber.Command(kmcp::kCmdIdentityProbe, {}, 0xC0),
      tamber.Command(kmcp::kCmdCompassValues, Bytes(48, 0x0D), 0x05),
      tamber.Command(kmcp::kCmdSetWifiRouter, {'n', 'e', 't', ':', 'p', 'w'}),
      tamber.Command(kmcp::kCmdSetWifiRouterLong, Bytes(300, 'x')),
      tamber.Command(kmcp::kCmdFirmwareBlock, Bytes(512, 0xFD)),
      tamber.Command(kmcp::kCmdStopTamber),
  };
  tk::HostFrameReader reader;
  std::vector<Bytes> read;
  for (const Bytes& f : frames) {
    ASSERT_FALSE(f.empty());
    // The stray 0xFD looks like the start of a frame, so the reader has to give up that false
    // start without losing the real frame behind it.
    for (std::uint8_t stray : {0x00, 0xFD, 0x01}) reader.push(&stray, 1);
    for (std::uint8_t b : f) {
      // The reader is emptied after each byte. Nothing follows the last frame, so it must come out
      // by its own final byte.
      reader.push(&b, 1);
      Bytes got;
      while (reader.next(got)) read.push_back(got);
    }
  }
  EXPECT_EQ(read, frames);
}

}  // namespace

// The radio channels of a Drivara hub's sensors: command 81 moves the sensors on the hub's channel
// but those the options leave behind, whom the hub lists; only the sensors on the hub's channel
// are listed by a connect and stream. A sensor left once is brought back: the hub goes back to its
// channel, moves it, and returns.
namespace radiotest {

// A frequency in MHz as the device layer sends it: four bytes, low first.
Bytes megahertz(std::uint32_t mhz) {
  // 2449 is 0x0991 and becomes 0x91, 0x09, 0, 0. The upper two bytes are fixed at zero, so the
  // frequency must be below 65536.
  return {static_cast<std::uint8_t>(mhz), static_cast<std::uint8_t>(mhz >> 8), 0, 0};
}

std::uint32_t queriedChannel(LogicRun& hub, double now) {
  hub.SendCommand(kmcp::kCmdHubChannelQuery, now);
  kmcp::RadioChannel channel{};
  std::memcpy(&channel, HostSide::Decode(hub.messages.back(), 0x04120000, kmcp::kDrivara).data(),
              sizeof channel);
  return channel.megahertz;
}

Bytes connectedIds(LogicRun& hub, double now) {
  hub.SendCommand(kmcp::kCmdLtsConnect, now, {}, 0xB0);
  // An EXPECT and not an ASSERT, since gtest's fatal checks return without a value and cannot
  // stand in a function that returns one. With no sensor on the hub's channel the same reply comes
  // with an empty list.
  EXPECT_EQ(hub.messages.back().id, 0x04750000u);
  return ListedIds(hub.messages.back());
}

// Ids start at 1, so the default of 0 leaves none out.
Bytes suitIds(std::uint8_t without = 0) {
  Bytes ids;
  for (std::uint8_t id = 1; id <= 17; ++id)
    if (id != without) ids.push_back(id);
  return ids;
}

TEST(DeviceRadio, ASensorLeftOnItsChannelIsListedOffAirAndBroughtBack) {
  suitsim::DeviceOptions options = Drivara(false);
  options.sensorsLeftOnChannel = {3};
  options.leftOnChannelTimes = 1;
  LogicRun hub(options);
  EXPECT_EQ(connectedIds(hub, 0), suitIds());

  // Command 81 has to come before the hub's own switch, because it reaches only sensors on the
  // channel the hub is on at that moment.
  hub.SendCommand(81, 0, megahertz(2449));
  ASSERT_EQ(hub.messages.back().id, 0x04730000u);
  // With braces this is a list holding the one id 3, not three bytes.
  EXPECT_EQ(ListedIds(hub.messages.back()), Bytes{3});
  hub.SendCommand(kmcp::kCmdHubChannelSwitch, 0, megahertz(2449));
  EXPECT_EQ(queriedChannel(hub, 0), 2449u);
  EXPECT_EQ(connectedIds(hub, 0), suitIds(3));
  // Marks where the new motion begins, so that only frames sent after the change of channel are
  // checked.
  const std::size_t before = hub.Motion().size();
  hub.AdvanceTo(0.5);
  const std::vector<Message> motion = hub.Motion();
  ASSERT_GT(motion.size(), before);
  for (std::size_t i = before; i < motion.size(); ++i) EXPECT_NE(motion[i].frame[3], 3) << i;

  // Back on the old channel only the sensor left there answers; now it follows.
  hub.SendCommand(kmcp::kCmdHubChannelSwitch, 1, megahertz(2440));
  EXPECT_EQ(connectedIds(hub, 1), Bytes{3});
  // The one time sensor 3 was to stay behind is used up, so it moves now and the reply is a plain
  // result instead of a list.
  hub.SendCommand(81, 1, megahertz(2449));
  EXPECT_EQ(hub.messages.back().id, kmcp::kMsgResult) << "nobody left behind: a plain result";
  hub.SendCommand(kmcp::kCmdHubChannelSwitch, 1, megahertz(2449));
  EXPECT_EQ(connectedIds(hub, 1), suitIds());
}

TEST(DeviceRadio, WithoutOptionsEverySensorFollowsAndTheHubAloneLeavesThemOffAir) {
  LogicRun hub(Drivara(false));
  hub.SendCommand(kmcp::kCmdHubChannelSwitch, 0, megahertz(2401));
  EXPECT_EQ(queriedChannel(hub, 0), 2401u);
  EXPECT_EQ(connectedIds(hub, 0), Bytes{}) << "the sensors are still on 2440";
  hub.SendCommand(kmcp::kCmdHubChannelSwitch, 0, megahertz(2440));
  hub.SendCommand(81, 0, megahertz(2401));
  EXPECT_EQ(hub.messages.back().id, kmcp::kMsgResult);
  // The sensors have moved to 2401 while the hub is still on 2440, so the list is empty until the
  // hub follows.
  EXPECT_EQ(connectedIds(hub, 0), Bytes{});
  hub.SendCommand(kmcp::kCmdHubChannelSwitch, 0, megahertz(2401));
  EXPECT_EQ(connectedIds(hub, 0), suitIds());
}

}  // namespace radiotest
