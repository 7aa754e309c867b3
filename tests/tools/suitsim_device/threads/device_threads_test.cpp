// The device thread answers and streams while other threads read its status and change its
// faults; run under ThreadSanitizer by `make test`.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host_link.h"
#include "suitsim/device/device.h"

namespace {

using namespace devicetest;

TEST(DeviceThreads, StatusAndFaultsFromOtherThreadsWhileItStreams) {
  auto clock = std::make_shared<suitsim::ManualDeviceClock>();
  suitsim::DeviceOptions options;
  options.spare = true;
  int hostFd = -1;
  suitsim::Device hub(options, ShortRecording(), suitsim::openSocketPair(&hostFd), clock);
  HostLink host(hostFd, kmcp::kDrivara);

  std::atomic<bool> done{false};
  std::atomic<int> faultsAdded{0};
  std::vector<std::thread> others;
  for (int t = 0; t < 3; ++t) {
    others.emplace_back([&, t] {
      for (int i = 0; !done.load(); ++i) {
        const suitsim::DeviceStatus s = hub.status();
        EXPECT_LE(s.motionFramesSent, 18 * s.instantsSent);
        hub.waitFor([](const suitsim::DeviceStatus& st) { return st.instantsSent % 7 == 3; },
                    0.001);
        if (t == 0 && i % 50 == 0) {
          hub.addFault({suitsim::FaultRule::NoAck, "hub-firmware", 1});
          ++faultsAdded;
        }
        if (t == 1) hub.setSilent(false);
      }
    });
  }

  // The host: connects, moves the device's time on as it reads, asks for the hub's firmware
  // every few instants, then stops the stream.
  host.SendCommand(kmcp::kCmdConnect);
  const bool connected = host.ReadUntil([](auto& m) { return CountOf(m, 0x04750000) > 0; });
  double now = 0;
  int queries = 0;
  while (connected && CountOf(host.messages, kmcp::kMsgMotion) < 18 * 300) {
    now += 0.05;
    clock->set(now);
    const std::size_t want =
        std::min<std::size_t>(18 * static_cast<std::size_t>(now * 48), 18 * 300);
    if (!host.ReadUntil([&](auto& m) { return CountOf(m, kmcp::kMsgMotion) >= want; })) break;
    host.SendCommand(kmcp::kCmdHubFirmwareQuery, {}, 0xB0);
    ++queries;
  }
  const Bytes stop = host.SendCommand(kmcp::kCmdStopStream);
  const bool stopped = host.ReadUntil([&](const std::vector<Message>& m) {
    return !m.empty() && m.back().id == kmcp::kMsgResult && m.back().frame[2] == stop[2];
  });
  done = true;
  for (std::thread& t : others) t.join();
  ASSERT_TRUE(connected && stopped);
  ASSERT_GE(CountOf(host.messages, kmcp::kMsgMotion), 18u * 300u);

  ASSERT_TRUE(hub.waitFor([](const suitsim::DeviceStatus& s) { return s.bytesWaiting == 0; }, 20));
  const suitsim::DeviceStatus status = hub.status();
  EXPECT_EQ(CountOf(host.messages, kmcp::kMsgMotion), 18 * status.instantsSent);
  for (std::uint8_t id = 1; id <= 18; ++id) EXPECT_EQ(MsgCodecLostCount(host.codec(), id), 0u);
  const auto answered = static_cast<int>(CountOf(host.messages, 0x0401B000));
  EXPECT_LE(answered, queries);
  EXPECT_GE(answered, queries - faultsAdded.load());
}

}  // namespace
