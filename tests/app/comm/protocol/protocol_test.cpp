// The message session over a scripted device: the send patterns' attempts and results, what
// reaches each delegate while a command waits, and the receiving-rate table.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

#include "kmcp/commands.h"
#include "scripted_device.h"
#include "tlcore/comm/protocol/drivara_protocol.h"
#include "tlcore/comm/protocol/legacy_protocol.h"

namespace {

using namespace protocoltest;
using tlcore::comm::internal::DrivaraProtocol;
using tlcore::comm::internal::LegacyProtocol;
using tlcore::comm::internal::Protocol;
using tlcore::comm::internal::SendOptions;
using tlcore::comm::internal::WaitStretch;

// Answers must carry the number of the frame just written, because the session matches an
// acknowledgement or result to its command by it. The scripts therefore read it from each frame
// rather than assume a value.
std::uint8_t sequenceOf(const Bytes& frame) { return frame[kmcp::kSequenceOffset]; }

// Records what reaches the delegates.
class Delegates : public Protocol::IMotionDataDelegate,
                  public Protocol::IDelegate,
                  public Protocol::IProductionDelegate {
 public:
  // The codec's frame count is driven from here, and the receiving-rate tests run with this
  // recorder installed. Byte 3 of a raw frame is the sensor id as the device sent it.
  void OnMotionData(MsgCodec*& codec, const std::uint8_t* frame, std::uint32_t length) override {
    EXPECT_EQ(length, 37u);
    MsgCodecCountFrame(&codec);
    rawMotion.push_back(frame[3]);
  }
  void OnProductionMessage(std::uint32_t code) override { productionCodes.push_back(code); }
  // Coordinates arrive as unsigned 16-bit values and are kept in wider ints, so a payload of FE FF
  // is recorded as 65534 and not as a negative number.
  void OnCompassData(MsgCodec*&, std::uint8_t sensorId, std::uint16_t x, std::uint16_t y,
                     std::uint16_t z) override {
    compass.push_back({sensorId, x, y, z});
  }
  // The record comes untyped and has to be a DecodedMotion for this cast to hold. Its id is copied
  // out, so nothing here depends on the record after the call returns.
  void OnDecodedMotion(MsgCodec*&, const void* record) override {
    decodedMotion.push_back(static_cast<const kmcp::DecodedMotion*>(record)->sensorId);
  }
  void Install(Protocol& p) {
    p.SetMotionDataDelegate(this);
    p.SetProductionMessageDelegate(this);
    p.SetProductionDelegate(this);
  }

  // Sensor ids in order of arrival. The two lists are kept apart so that a test can tell which of
  // the two motion paths a frame took.
  std::vector<int> rawMotion, decodedMotion;
  std::vector<std::uint32_t> productionCodes;
  std::vector<std::array<int, 4>> compass;
};

// ---- Send patterns ----------------------------------------------------------------------

struct SendCase {
  const char* name;
  // Runs on every write, retries included, with the frame just written; null leaves the device
  // silent.
  std::function<void(const Bytes& frame, ScriptedDevice& d)> device;
  // Makes the call under test and returns its code. It may also look into the codec, since the
  // protocol is still alive and holds whatever the wait left queued.
  std::function<int(Protocol& p)> send;
  // As the table shows: 0 done, 1 refused, 2 the result reported a failure, 3 timed out, 4 the
  // link failed, 5 a production message came instead. Codes 1, 2 and 3 come after four writes, as
  // each such attempt is repeated; 4 and 5 end the command at its first write.
  int result;
  std::size_t writes;  // all of them the same frame
};

int reply(Protocol& p) { return p.SendAndWaitReply(kmcp::kCmdSleep, nullptr, 0, 0, SendOptions()); }
// Waits for a data message after the result. The awaited id 0x04120000 is the one under which the
// scripts' data message 0x12 is queued.
int message(Protocol& p) {
  return p.SendAndWaitMessage(kmcp::kCmdHubChannelQuery, 0x04120000, 0xB0, SendOptions());
}

const SendCase kSendCases[] = {
    {"accepted and done",
     [](const Bytes& f, ScriptedDevice& d) {
       d.Send(join({ack(sequenceOf(f)), result(sequenceOf(f), 0, 0, 0)}));
     },
     reply, 0, 1},
    {"an acknowledgement of another command is consumed and the wait goes on",
     [](const Bytes& f, ScriptedDevice& d) {
       const std::uint8_t s = sequenceOf(f);
       // The foreign pair comes first, so the wait has to pass over it to reach its own. The
       // single write expected shows that it did not set off a retry.
       d.Send(join({ack(s + 1), result(s + 1, 1, 2, 3), ack(s), result(s, 0, 0, 0)}));
     },
     reply, 0, 1},
    {"refused on every attempt",
     [](const Bytes& f, ScriptedDevice& d) { d.Send(ack(sequenceOf(f), true)); }, reply, 1, 4},
    {"refused once, then done",
     [](const Bytes& f, ScriptedDevice& d) {
       // The frame is already in the list when the script runs, so a size of 1 means the first
       // attempt; the second attempt takes the path below.
       if (d.written.size() == 1) return d.Send(ack(sequenceOf(f), true));
       d.Send(join({ack(sequenceOf(f)), result(sequenceOf(f), 0, 0, 0)}));
     },
     reply, 0, 2},
    {"never answered", nullptr, reply, 3, 4},
    {"acknowledged but never done",
     [](const Bytes& f, ScriptedDevice& d) { d.Send(ack(sequenceOf(f))); }, reply, 3, 4},
    {"the result reports a failure",
     [](const Bytes& f, ScriptedDevice& d) {
       d.Send(join({ack(sequenceOf(f)), result(sequenceOf(f), 0, 1, 0)}));
     },
     reply, 2, 4},
    {"the port went away during the wait",
     [](const Bytes&, ScriptedDevice& d) { d.unplugged = true; }, reply, 4, 1},
    {"the expected message is left for the caller",
     [](const Bytes& f, ScriptedDevice& d) {
       d.Send(join(
           {ack(sequenceOf(f)), result(sequenceOf(f), 1, 7, 1), data(sequenceOf(f), 0x12, {40})}));
     },
     [](Protocol& p) {
       // The wait has to come before the decoding: it returns with the message still in the codec,
       // and Decode then fills the struct. The payload byte 40 reads as 2440 megahertz.
       const int r = message(p);
       kmcp::RadioChannel channel{};
       EXPECT_EQ(p.Decode(0x04120000, &channel, sizeof channel), sizeof channel);
       EXPECT_EQ(channel.megahertz, 2440u);
       return r;
     },
     0, 1},
    {"a production message of the command's sequence comes instead of the data",
     [](const Bytes& f, ScriptedDevice& d) {
       // The first production message has the sequence number of another command and must not end
       // the wait. The second matches, which gives 5 without a retry.
       d.Send(join({ack(sequenceOf(f)), production(sequenceOf(f) + 1, 0, 0, 0),
                    production(sequenceOf(f), '1', 2, 3)}));
     },
     [](Protocol& p) {
       const int r = message(p);
       std::uint32_t id = 0;
       EXPECT_TRUE(MsgCodecNextId(&p.Codec(), &id));
       EXPECT_EQ(id, kmcp::kMsgProduction);  // still queued, for the caller
       return r;
     },
     5, 1},
    {"a data reply that waits for the data-ready message",
     [](const Bytes& f, ScriptedDevice& d) {
       d.Send(join({ack(sequenceOf(f)), result(sequenceOf(f), 1, 7, 0),
                    data(sequenceOf(f), 0x7B, {1, 2})}));
     },
     [](Protocol& p) { return p.SendAndWaitData(kmcp::kCmdSleep, nullptr, 0, 0, SendOptions()); },
     0, 1},
    {"a progress message before the result",
     [](const Bytes& f, ScriptedDevice& d) {
       // The empty data message stands between acknowledgement and result, so the wait must go on
       // past it until the result arrives.
       d.Send(join(
           {ack(sequenceOf(f)), data(sequenceOf(f), 0x07, {}), result(sequenceOf(f), 0, 0, 0)}));
     },
     [](Protocol& p) {
       return p.SendAndWaitProgress(kmcp::kCmdSleep, nullptr, 0, 0, SendOptions());
     },
     0, 1},
};

// Each case gets a new device and protocol, so no queued bytes, sequence number or clock time
// carries over from the case before.
TEST(Protocol, SendPatterns) {
  for (const SendCase& c : kSendCases) {
    SCOPED_TRACE(c.name);
    ScriptedDevice device;
    device.onWrite = c.device;
    Protocol protocol(kmcp::kLegacy, &device, "Test", device.Clock());
    EXPECT_EQ(c.send(protocol), c.result);
    ASSERT_EQ(device.written.size(), c.writes);
    // A retry repeats the frame byte for byte, sequence number included, so an answer to any
    // attempt matches the command.
    for (const Bytes& frame : device.written) EXPECT_EQ(frame, device.written.front());
  }
}

// An unanswered command is written four times, but one whose write fails is given up after the
// first, with the code for a lost link. The device records the failed frame too, hence the count
// of 1.
TEST(Protocol, AFailedWriteEndsAtOnce) {
  ScriptedDevice device;
  device.failWrites = true;
  Protocol protocol(kmcp::kLegacy, &device, "Test", device.Clock());
  EXPECT_EQ(reply(protocol), 4);
  EXPECT_EQ(device.written.size(), 1u);
  // A frame that cannot be built is no better.
  device.failWrites = false;
  // Writes work again at this point, so the 4 below can come only from the oversized payload.
  const Bytes tooLong(200, 0);
  EXPECT_EQ(
      protocol.SendAndWaitReply(kmcp::kCmdCompassValues, tooLong.data(), 200, 0, SendOptions()), 4);
}

// A hub that streams while a command waits: the time-out is reached while bytes keep arriving,
// which is a time-out to retry, not a failure of the link.
TEST(Protocol, ATimeOutWhileMotionKeepsArrivingIsATimeOut) {
  ScriptedDevice device;
  std::uint8_t sequence = 0;
  // Supplies consecutive motion frames for as long as the session reads; the counter wraps from
  // 255 to 0.
  device.stream = [&] { return motion(1, sequence++); };
  // Acknowledges but sends no result, so all four attempts run to their time-out amid the motion.
  // A result of 4 would mean the stream was mistaken for a broken link.
  device.onWrite = [](const Bytes& f, ScriptedDevice& d) { d.Send(ack(sequenceOf(f))); };
  Protocol protocol(kmcp::kDrivara, &device, "Test", device.Clock());
  EXPECT_EQ(message(protocol), 3);
  EXPECT_EQ(device.written.size(), 4u);

  LegacyProtocol legacy(&device, device.Clock());
  // The same stream seen by the bare waits, whose codes differ from those of the send patterns:
  // here 1 means that the wanted message did not come within 500 ms. Waiting for any message
  // succeeds with the first motion frame.
  EXPECT_EQ(legacy.WaitForMessage(0x04700000, 500), 1);
  std::uint32_t id = 0;
  EXPECT_EQ(legacy.WaitAnyMessage(&id, 500), 0);
  EXPECT_EQ(id, kmcp::kMsgMotion);
}

// A wait stretch lengthens every wait for an answer by its first factor and the sensors'
// collection by its second, on the device's clock; the product's (1, 1) keeps the bounds.
TEST(Protocol, AWaitStretchLengthensTheWaitsForAnswersAndTheCollection) {
  // With {20, 1} the silent command takes 500 * 20 = 10000 ms and the collection keeps its 2000;
  // with {1, 3} the command keeps its 500 and the collection takes 2000 * 3 = 6000.
  const struct {
    WaitStretch stretch;
    std::int64_t commandMs;  // a command nobody answers, one attempt of 500 ms
    std::int64_t collectMs;  // the sensors' collection over a stream
  } cases[] = {{{1, 1}, 500, 2000}, {{20, 1}, 10000, 2000}, {{1, 3}, 500, 6000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stretch.answers) + "," + std::to_string(c.stretch.listening));
    ScriptedDevice device;
    DrivaraProtocol protocol(&device, device.Clock());
    protocol.SetWaitStretch(c.stretch);
    SendOptions once;
    // Without retries the clock shows exactly one wait; the default options would add up four of
    // them.
    once.retries = 0;
    EXPECT_EQ(protocol.SendAndWaitReply(kmcp::kCmdSleep, nullptr, 0, 0, once), 3);
    EXPECT_EQ(device.now, c.commandMs);

    std::uint8_t sequence = 0;
    // The stream starts after the silent command has been timed. The clock already stands at
    // commandMs by then, so the collection is measured from its own start.
    device.stream = [&] { return motion(1, sequence++); };
    const std::int64_t start = device.now;
    // Many frames arrive but all from sensor 1, which counts once.
    EXPECT_EQ(protocol.CollectSensors({}), 1u);
    // The last chunk read may pass the end by one stream step.
    EXPECT_GE(device.now - start, c.collectMs);
    EXPECT_LE(device.now - start, c.collectMs + device.streamStepMs);
  }
}

// ---- What reaches the delegates -----------------------------------------------------------

TEST(Protocol, MotionDuringAWaitFollowsTheMotionRule) {
  enum Rule { kRaw, kDecoded, kDisabled };
  for (Rule rule : {kRaw, kDecoded, kDisabled}) {
    SCOPED_TRACE(rule);
    ScriptedDevice device;
    device.onWrite = [](const Bytes& f, ScriptedDevice& d) {
      const std::uint8_t s = sequenceOf(f);
      // Motion stands both before the acknowledgement and between it and the result, so both
      // stages of the wait have to hand it on.
      d.Send(join({motion(1, 9), motion(2, 9), ack(s), motion(3, 9), result(s, 0, 0, 0)}));
    };
    DrivaraProtocol protocol(&device, device.Clock());
    Delegates delegates;
    delegates.Install(protocol);
    // Raw is decoding off and motion on, decoded is both on, disabled is both off. The command
    // itself must succeed under all three.
    protocol.SetDecodeMotion(rule == kDecoded);
    protocol.SetMotionEnabled(rule != kDisabled);
    EXPECT_EQ(reply(protocol), 0);
    const std::vector<int> all = {1, 2, 3}, none = {};
    EXPECT_EQ(delegates.rawMotion, rule == kRaw ? all : none);
    EXPECT_EQ(delegates.decodedMotion, rule == kDecoded ? all : none);
  }
}

TEST(Protocol, OnlyProductionMessagesMarkedOneReachTheirDelegate) {
  ScriptedDevice device;
  // All of this is queued before the protocol exists, and a single Poll has to work through it.
  device.Send(join({production(1, '1', 0x12, 0x34), production(2, '2', 0x56, 0x78),
                    production(3, 0, 0, 0), motion(4, 1),
                    // a hub's compass sample, and a message nobody knows
                    data(4, 0x08, {0x01, 0x00, 0xFE, 0xFF, 0x10, 0x00}, 7), data(5, 0x33, {1})}));
  DrivaraProtocol protocol(&device, device.Clock());
  Delegates delegates;
  delegates.Install(protocol);
  protocol.Poll();
  // The code is the marker and the two bytes after it: '1' is 0x31, then 0x12 and 0x34. The
  // messages marked '2' and 0 leave no entry.
  EXPECT_EQ(delegates.productionCodes, std::vector<std::uint32_t>({0x311234}));
  EXPECT_EQ(delegates.rawMotion, std::vector<int>({4}));
  ASSERT_EQ(delegates.compass.size(), 1u);
  // The sensor id is the last argument of data(), and each coordinate is sent low byte first: 01
  // 00 is 1, FE FF is 0xFFFE, 10 00 is 0x10.
  EXPECT_EQ(delegates.compass[0], (std::array<int, 4>{7, 1, 0xFFFE, 0x10}));
  std::uint32_t id;
  EXPECT_FALSE(MsgCodecNextId(&protocol.Codec(), &id));  // nothing left behind
}

TEST(Protocol, WithoutDelegatesMessagesAreDropped) {
  ScriptedDevice device;
  device.Send(
      join({production(1, '1', 0x12, 0x34), motion(4, 1), data(4, 0x08, {1, 0, 2, 0, 3, 0}, 7)}));
  DrivaraProtocol protocol(&device, device.Clock());
  // Decoding is switched on so that the decoded path, too, is met with no delegate set.
  protocol.SetDecodeMotion(true);
  protocol.Poll();
  std::uint32_t id;
  EXPECT_FALSE(MsgCodecNextId(&protocol.Codec(), &id));
}

// ---- Receiving rates ----------------------------------------------------------------------

// Sensors 1..20 send two frames each (sensor 18 with a gap: one of three lost).
void streamTwentySensors(ScriptedDevice& device) {
  // Numbers 0 and 1 give two of two, a rate of 1. Sensor 18 goes from 0 to 2, so number 1 counts
  // as lost and its rate is 2/3.
  for (std::uint8_t id = 1; id <= 20; ++id)
    device.Send(join({motion(id, 0), motion(id, id == 18 ? 2 : 1)}));
}

TEST(Protocol, ReceivingRatesFillOnlyTheAskedEntries) {
  ScriptedDevice device;
  streamTwentySensors(device);
  LegacyProtocol protocol(&device, device.Clock());
  Delegates delegates;
  delegates.Install(protocol);
  protocol.Poll();

  auto rates = std::make_unique<std::array<float, 255>>();
  // Sensor n is entry n - 1, so this asks for entries 0 to 18. Sensor 20 did send, yet its entry
  // 19 must keep the zero it was created with.
  protocol.GetReceivingRates(rates->data(), 1, 19);
  for (int i = 0; i < 255; ++i) {
    const float expected = i >= 19 ? 0.0f : i == 17 ? 2.0f / 3.0f : 1.0f;
    EXPECT_FLOAT_EQ((*rates)[i], expected) << "entry " << i;
  }
  // Past the table's end: only what fits (under the sanitizer, any write past it fails).
  auto tail = std::make_unique<float[]>(255);
  // The range would run to sensor 269, past the 255 entries. Sensors 250 to 255 sent nothing, so
  // what does fit is zero as well.
  protocol.GetReceivingRates(tail.get(), 250, 20);
  for (int i = 0; i < 255; ++i) EXPECT_EQ(tail[i], 0.0f);
  protocol.GetReceivingRates(tail.get(), 0, 2);  // first 0 is sensor 1; its counters were reset
  EXPECT_EQ(tail[0], 0.0f);
}

TEST(Protocol, TheDrivaraTableShowsDeviceSensor18As163) {
  ScriptedDevice device;
  streamTwentySensors(device);
  DrivaraProtocol protocol(&device, device.Clock());
  Delegates delegates;
  delegates.Install(protocol);
  protocol.Poll();
  std::array<float, 255> rates{};
  // The range has to reach 163, as the renamed sensor is found in entry 162.
  protocol.GetReceivingRates(rates.data(), 1, 163);
  EXPECT_FLOAT_EQ(rates[162], 2.0f / 3.0f);  // device sensor 18
  EXPECT_EQ(rates[17], 0.0f);                // what entry 162 held: sensor 163 sent nothing
  EXPECT_FLOAT_EQ(rates[16], 1.0f);
}

// ---- Family sequences the simulator does not play -----------------------------------------

TEST(LegacyProtocol, AProductionMessageInPlaceOfTheListIsNoList) {
  ScriptedDevice device;
  device.onWrite = [](const Bytes& f, ScriptedDevice& d) {
    const std::uint8_t s = sequenceOf(f);
    // The production message bears the query's own sequence number, so it ends the wait for the
    // list, with the same 5 as in the send patterns.
    d.Send(join({ack(s), result(s, 1, 7, 3), production(s, '1', 0, 9)}));
  };
  LegacyProtocol protocol(&device, device.Clock());
  Delegates delegates;
  delegates.Install(protocol);
  std::vector<std::uint8_t> ids = {99};
  std::uint32_t detail = 0;
  EXPECT_EQ(protocol.QuerySensorList(ids, detail), 5);
  // The query leaves the message queued; Poll is what delivers it, as '1' (0x31), 0 and 9.
  protocol.Poll();  // the production message reaches its delegate after all
  EXPECT_EQ(delegates.productionCodes, std::vector<std::uint32_t>({0x310009}));
}

TEST(DrivaraProtocol, FrequencyConfigurationListsTheSensorsItReached) {
  ScriptedDevice device;
  device.onWrite = [](const Bytes& f, ScriptedDevice& d) {
    const std::uint8_t s = sequenceOf(f);
    d.Send(join({ack(s), result(s, 1, 7, 3), data(s, 0x73, {1, 18, 2})}));
  };
  DrivaraProtocol protocol(&device, device.Clock());
  // The call appends to the caller's list without clearing it, so the 5 stays in front. The
  // device's 18 is translated to 163 on the way.
  std::vector<std::uint8_t> ids = {5};
  const std::uint32_t channelC = 'c';
  EXPECT_EQ(protocol.ConfigAllSensorsCommunicationFrequency(channelC, ids), 6);
  EXPECT_EQ(ids, std::vector<std::uint8_t>({5, 1, 163, 2}));
  ASSERT_EQ(device.written.size(), 1u);
  // Counted from 'a' as 1, 'c' becomes 3.
  EXPECT_EQ(device.written[0][8], 3);  // the channel letter as a number
}

TEST(DrivaraProtocol, SensorFirmwareAnsweredWithNone) {
  ScriptedDevice device;
  device.onWrite = [](const Bytes& f, ScriptedDevice& d) {
    // The result ends in 0 where the frequency answer above has 3 for its three sensors, and no
    // data message follows it.
    d.Send(join({ack(sequenceOf(f)), result(sequenceOf(f), 1, 7, 0)}));
  };
  DrivaraProtocol protocol(&device, device.Clock());
  // Starts with two entries to show that this query empties the caller's list, unlike the
  // frequency configuration, which adds to it.
  std::vector<kmcp::drivara::KMCP_SENSOR_FIRMWARE_VERSION> versions(2);
  EXPECT_EQ(protocol.QuerySensorsFirmware(versions), 6);
  EXPECT_TRUE(versions.empty());
}

}  // namespace
