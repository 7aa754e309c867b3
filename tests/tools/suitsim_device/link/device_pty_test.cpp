// The device on its own thread behind a pseudo-terminal, as the application meets it: the
// slave opened like a serial port, commands built and replies split by the application's codec.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "host_link.h"
#include "kmcp/records.h"
#include "suitsim/device/device.h"

namespace {

using namespace devicetest;

int OpenSlave(const suitsim::Device& device) {
  // Opened as a serial port is, without touching its line settings: the device made it raw.
  const int fd = ::open(device.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(fd, 0) << device.path();
  return fd;
}

bool HasId(const std::vector<Message>& m, std::uint32_t id) { return CountOf(m, id) > 0; }

suitsim::DeviceOptions Kind(suitsim::DeviceKind kind) {
  suitsim::DeviceOptions o;
  o.kind = kind;
  return o;
}

TEST(DevicePty, AnswersTheProbeConnectAndTheLegacyQuery) {
  suitsim::Device hub(Kind(suitsim::DeviceKind::Drivara), ShortRecording(),
                      suitsim::openPseudoTerminal());
  EXPECT_EQ(hub.path().rfind("/dev/pts/", 0), 0u);
  {
    HostLink host(OpenSlave(hub), kmcp::kTamber);  // the probe frames with the Tamber family
    host.SendCommand(kmcp::kCmdIdentityProbe, {}, 0xC0);
    ASSERT_TRUE(host.ReadUntil([](auto& m) { return HasId(m, 0x04150000); }));
    EXPECT_EQ(host.messages[0].frame, Bytes({0xFD, 0x02, 0x00, 0xC0, 0xA0, 0x02, 0x15, 0x00, 0x00,
                                             0x00, 0x00, 0xE8, 0xFE}));
  }
  {
    HostLink host(OpenSlave(hub), kmcp::kDrivara);
    const Bytes sent = host.SendCommand(7);
    EXPECT_EQ(sent, Bytes({0xFD, 0x01, 0x00, 0xA0, 0xB0, 0x01, 0x02, 0x01, 0x00, 0x00, 0x00, 0x47,
                           0xFE}));
    ASSERT_TRUE(host.ReadUntil([](auto& m) { return CountOf(m, kmcp::kMsgMotion) >= 17; }));
    EXPECT_TRUE(HasId(host.messages, 0x04750000));
    EXPECT_EQ(hub.status().commands.back().frame, sent);
  }

  suitsim::Device legacy(Kind(suitsim::DeviceKind::Legacy), ShortRecording(),
                         suitsim::openPseudoTerminal());
  HostLink host(OpenSlave(legacy), kmcp::kLegacy);
  host.SendCommand(kmcp::kCmdIdentityProbe, {}, 0xC0);
  host.SendCommand(kmcp::kCmdConnect);
  ASSERT_TRUE(host.ReadUntil([](auto& m) { return HasId(m, 0x04700000); }));
  EXPECT_EQ(host.messages[0].frame,
            Bytes({0xFD, 0x06, 0x00, 0xB0, 0xA0, 0x02, 0x15, 0x00, 0x05, 0x03, 0xC0, 0x7B, 0xFE}));
}

// Every instant the device reports sent reaches the codec as its 17 frames, none lost, in order.
TEST(DevicePty, SeventeenSensorsStreamWithoutLoss) {
  suitsim::Device hub(Kind(suitsim::DeviceKind::Drivara), ShortRecording(),
                      suitsim::openPseudoTerminal());
  HostLink host(OpenSlave(hub), kmcp::kDrivara);
  host.SendCommand(kmcp::kCmdConnect);
  ASSERT_TRUE(host.ReadUntil([](auto& m) { return CountOf(m, kmcp::kMsgMotion) >= 17 * 60; }));
  const Bytes stop = host.SendCommand(kmcp::kCmdStopStream);
  ASSERT_TRUE(host.ReadUntil([&](const std::vector<Message>& m) {
    return !m.empty() && m.back().id == kmcp::kMsgResult && m.back().frame[2] == stop[2];
  }));
  // Once the device has counted what it wrote.
  ASSERT_TRUE(hub.waitFor([](const suitsim::DeviceStatus& s) { return s.bytesWaiting == 0; }, 20));
  const suitsim::DeviceStatus status = hub.status();
  EXPECT_FALSE(status.streaming);
  EXPECT_EQ(CountOf(host.messages, kmcp::kMsgMotion), 17 * status.instantsSent);
  for (std::uint8_t id = 1; id <= 17; ++id) {
    EXPECT_EQ(MsgCodecReceivedCount(host.codec(), id), status.instantsSent);
    EXPECT_EQ(MsgCodecLostCount(host.codec(), id), 0u);
  }
  std::size_t k = 0;
  for (const Message& m : host.messages) {
    if (m.id != kmcp::kMsgMotion) continue;
    EXPECT_EQ(m.frame[2], static_cast<std::uint8_t>(k / 17));
    EXPECT_EQ(m.frame[3], k % 17 + 1);
    ++k;
  }
}

// On a clock the test moves, the device sends exactly the instants due: one at the start, then
// one every 1/48 s.
TEST(DevicePty, TheScheduleFollowsTheDevicesClock) {
  auto clock = std::make_shared<suitsim::ManualDeviceClock>();
  clock->set(10.0);
  suitsim::Device hub(Kind(suitsim::DeviceKind::Drivara), ShortRecording(),
                      suitsim::openPseudoTerminal(), clock);
  HostLink host(OpenSlave(hub), kmcp::kDrivara);
  host.SendCommand(kmcp::kCmdConnect);
  for (const auto& step : {std::pair<double, std::size_t>{10.0, 1}, {11.0, 49}, {11.5, 73}}) {
    clock->set(step.first);
    ASSERT_TRUE(
        host.ReadUntil([&](auto& m) { return CountOf(m, kmcp::kMsgMotion) >= 17 * step.second; }));
    // The device counts an instant once its write returns, which may be after the host read it.
    ASSERT_TRUE(hub.waitFor(
        [&](const suitsim::DeviceStatus& s) { return s.instantsSent >= step.second; }, 20));
    EXPECT_EQ(hub.status().instantsSent, step.second) << "at " << step.first;
  }
  EXPECT_EQ(CountOf(host.messages, kmcp::kMsgMotion), 17u * 73u);
}

// A fresh pseudo-terminal would echo and turn carriage returns into line feeds; and while no
// process holds its slave the device must wait, neither spinning nor streaming.
TEST(DevicePty, RawLinkAndNoStreamWithoutAHost) {
  suitsim::DeviceOptions options = Kind(suitsim::DeviceKind::Drivara);
  options.streamAtStart = true;
  suitsim::Device hub(options, ShortRecording(), suitsim::openPseudoTerminal());
  EXPECT_FALSE(hub.waitFor([](const suitsim::DeviceStatus& s) { return s.instantsSent > 0; }, 0.3));

  std::uint8_t firstSequence = 0xFF;
  {
    HostLink host(OpenSlave(hub), kmcp::kDrivara);
    ASSERT_TRUE(host.ReadUntil([](auto& m) { return CountOf(m, kmcp::kMsgMotion) >= 17; }));
    EXPECT_EQ(host.messages.front().frame[2], 0) << "nothing was streamed before the host came";
    // Line-discipline bytes: CR, LF, ^C, ^D, XOFF, XON, DEL.
    const Bytes awkward = {0x0D, 0x0A, 0x03, 0x04, 0x13, 0x11, 0x7F, 0x0D};
    const Bytes sent = host.SendCommand(kmcp::kCmdCompassValues, awkward, 0x05);
    ASSERT_TRUE(hub.waitFor(
        [&](const suitsim::DeviceStatus& s) {
          return !s.commands.empty() && s.commands.back().frame == sent;
        },
        20));
    ASSERT_TRUE(host.ReadUntil([](auto& m) { return HasId(m, kmcp::kMsgAck); }));
    EXPECT_EQ(CountOf(host.messages, kmcp::kMsgCommandEcho), 0u) << "no echo of the command";
    firstSequence = host.messages.back().frame[2];
  }
  // The host has gone; when it comes back the stream goes on.
  HostLink again(OpenSlave(hub), kmcp::kDrivara);
  ASSERT_TRUE(again.ReadUntil([](auto& m) { return CountOf(m, kmcp::kMsgMotion) >= 34; }));
  EXPECT_NE(again.messages.back().frame[2], firstSequence);
}

}  // namespace
