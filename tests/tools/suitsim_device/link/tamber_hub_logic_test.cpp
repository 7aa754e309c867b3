// The simulated Tamber hub as an in-process byte stream (the way a datagram socket will carry
// it): commands built and replies read by the application's codec, no thread, no port.
#include <gtest/gtest.h>

#include <cstring>

#include "host_link.h"
#include "kmcp/records.h"
#include "suitsim/device/hub_logic.h"

namespace {

using namespace devicetest;

class TamberStream : public HostSide {
 public:
  explicit TamberStream(suitsim::DeviceOptions options)
      : HostSide(kmcp::kTamber), logic(With(std::move(options)), ShortRecording()) {}

  Bytes Send(std::uint32_t code, const Bytes& payload = {}, std::uint8_t destination = 0) {
    const Bytes frame = Command(code, payload, destination);
    logic.receive(frame.data(), frame.size(), 0);
    Take(logic.pendingData(), logic.pendingSize());
    logic.consumeOutput(logic.pendingSize());
    return frame;
  }
  const Message* Last(std::uint32_t id) const {
    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
      if (it->id == id) return &*it;
    return nullptr;
  }

  suitsim::HubLogic logic;

 private:
  static suitsim::DeviceOptions With(suitsim::DeviceOptions options) {
    options.kind = suitsim::DeviceKind::Tamber;
    options.identity = "CKH01";
    return options;
  }
};

TEST(TamberHubStream, AnswersTheIdentityVersionAndSensorListTheCodecReads) {
  suitsim::DeviceOptions options;
  options.sensorIds = {2, 9};
  TamberStream hub(options);
  hub.Send(kmcp::kCmdIdentityProbe, {}, 0xC0);
  hub.Send(0x2000001A, {}, 0xC0);
  hub.Send(39);
  ASSERT_NE(hub.Last(0x04150000), nullptr);
  const Bytes identity = HostSide::Decode(*hub.Last(0x04150000), 0x04150000, kmcp::kTamber);
  kmcp::tamber::HubIdentity id{};
  std::memcpy(&id, identity.data(), sizeof id);
  EXPECT_EQ(std::string(id.letters, 5), "CKH01");

  ASSERT_NE(hub.Last(0x04010000), nullptr);
  kmcp::tamber::KMCP_FIRMWARE_VERSION version{};
  const Bytes v = HostSide::Decode(*hub.Last(0x04010000), 0x04010000, kmcp::kTamber);
  std::memcpy(&version, v.data(), sizeof version);
  EXPECT_EQ(static_cast<int>(version.second.parts[0]), 1);
  EXPECT_EQ(static_cast<int>(version.second.parts[2]), 1);
  EXPECT_EQ(static_cast<int>(version.second.parts[3]), 30);

  ASSERT_NE(hub.Last(0x0471C000), nullptr);  // listed by the hub itself, from 0xC0
  const Bytes list = HostSide::Decode(*hub.Last(0x0471C000), 0x0471C000, kmcp::kTamber);
  kmcp::ListHeader header{};
  std::memcpy(&header, list.data(), sizeof header);
  ASSERT_EQ(header.count, 2u);
  EXPECT_EQ(list[sizeof header], 2);
  EXPECT_EQ(list[sizeof header + sizeof(kmcp::tamber::SensorFirmwareEntry)], 9);
}

TEST(TamberHubStream, TakesBlocksOnlyInCounterOrderAndGoesByTheSize) {
  TamberStream hub(suitsim::DeviceOptions{});
  hub.Send(kmcp::kCmdUpdateKeyQuery, {}, 0xC0);
  hub.Send(kmcp::kCmdFirmwareUpdateStart, {0x10, 0x02, 0x00, 0x00});  // 528 bytes
  const Bytes block(512, 0xAB);
  hub.Send(kmcp::kCmdFirmwareBlock, block);  // counter 0
  hub.Send(kmcp::kCmdFirmwareBlock, block);  // counter 1: the last 16 bytes, tail ignored
  hub.Send(kmcp::kCmdFirmwareBlock, block);  // counter 2: nothing more was announced
  const suitsim::DeviceStatus st = hub.logic.status();
  EXPECT_EQ(st.blockCounters, (std::vector<std::uint16_t>{0, 1, 2}));
  ASSERT_EQ(st.firmwareImages.size(), 1u);
  EXPECT_EQ(st.firmwareImages[0].size(), 528u);
  // The last acknowledgement refuses the block the size left no room for.
  const Message* ack = hub.Last(kmcp::kMsgAck);
  ASSERT_NE(ack, nullptr);
  EXPECT_EQ(ack->frame[10], 1);
}

}  // namespace
