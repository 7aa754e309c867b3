// The Drivara protocol while another thread reads what it learnt and flips its motion switches:
// the I/O thread connects, collects and polls a streaming scripted hub, and every list read
// meanwhile is one the hub gave, whole or empty. Each side runs a fixed amount of work, so
// neither waits for the other to be scheduled.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "kmcp/commands.h"
#include "scripted_device.h"
#include "tlcore/comm/protocol/drivara_protocol.h"

namespace {

using namespace protocoltest;
using tlcore::comm::internal::DrivaraProtocol;
using tlcore::comm::internal::Protocol;

using Ids = std::vector<std::uint8_t>;

// Counts what the motion rule lets through; called on the I/O thread only.
class MotionCounter : public Protocol::IMotionDataDelegate, public Protocol::IProductionDelegate {
 public:
  void OnMotionData(MsgCodec*&, const std::uint8_t*, std::uint32_t) override { ++raw; }
  void OnCompassData(MsgCodec*&, std::uint8_t, std::uint16_t, std::uint16_t,
                     std::uint16_t) override {}
  void OnDecodedMotion(MsgCodec*&, const void*) override { ++decoded; }
  int raw = 0, decoded = 0;
};

TEST(DrivaraProtocolHammer, StateReadWhileTheIOThreadWorks) {
  constexpr int kRounds = 12, kReads = 3000;
  ScriptedDevice device;
  device.onWrite = [](const Bytes& frame, ScriptedDevice& d) {
    const std::uint8_t s = frame[kmcp::kSequenceOffset];
    const bool connect = frame[6] == 0x02 && frame[7] == 0x01;  // row 7: 01 02 01
    d.Send(connect ? join({ack(s), result(s, 1, 7, 3), data(s, 0x75, {1, 18, 19})})
                   : join({ack(s), result(s, 0, 0, 0)}));
  };
  // The hub streams sensors 1 and 18 for as many steps as the I/O thread hands out.
  int steps = 0;
  std::uint8_t sequence = 0;
  device.stream = [&] {
    if (steps == 0) return Bytes();
    --steps;
    ++sequence;
    return join({motion(1, sequence), motion(18, sequence)});
  };
  DrivaraProtocol protocol(&device, device.Clock());
  MotionCounter counter;
  protocol.SetMotionDataDelegate(&counter);
  protocol.SetProductionDelegate(&counter);

  std::atomic<int> connects{0};
  std::thread io([&] {
    for (int round = 0; round < kRounds; ++round) {
      if (protocol.LtsConnect() == 6) ++connects;
      steps = 1000;  // more than two seconds of the device's clock
      EXPECT_EQ(protocol.CollectSensors(), 2u);
      steps = 20;
      protocol.Poll();
      EXPECT_EQ(protocol.Command47(), 0);
    }
  });
  const Ids online = {1, 163, 19}, collected = {1, 163};
  for (int i = 0; i < kReads; ++i) {
    const Ids o = protocol.OnlineSensorIds();
    EXPECT_TRUE(o.empty() || o == online);
    const Ids c = protocol.CollectedSensorIds();
    EXPECT_TRUE(c.empty() || c == collected);
    const std::uint32_t n = protocol.SensorCount();
    EXPECT_TRUE(n == 0 || n == 2) << n;
    protocol.SetMotionEnabled(i % 3 != 0);
    protocol.SetDecodeMotion(i % 2 == 0);
    protocol.SetTransmitting(true);
    (void)protocol.State();
    (void)protocol.IsTransmitting();
  }
  io.join();

  EXPECT_EQ(connects.load(), kRounds);
  EXPECT_EQ(protocol.OnlineSensorIds(), Ids());  // the last collection forgot the connect's list
  EXPECT_EQ(protocol.CollectedSensorIds(), collected);
  protocol.SetMotionEnabled(true);
  protocol.SetDecodeMotion(false);
  const int raw = counter.raw;
  steps = 3;
  protocol.Poll();
  EXPECT_EQ(counter.raw, raw + 6);
}

}  // namespace
