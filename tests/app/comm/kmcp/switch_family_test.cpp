// A link whose device has identified itself changes family without losing a byte.
#include <gtest/gtest.h>

#include "kmcp/commands.h"
#include "kmcp/frame.h"
#include "kmcp/records.h"
#include "test_frames.h"

namespace {

using namespace kmcptest;

TEST(KmcpSwitchFamily, KeepsQueuedMessagesPartialFramesAndTheSequence) {
  Codec codec(kmcp::kTamber);
  // Two builds take sequence numbers 0 and 1, so the kept frame must carry 1 and the next one
  // built 2.
  codec.Build(kmcp::kCmdIdentityProbe, {}, 0xC0);
  codec.Build(kmcp::kCmdIdentityProbe, {}, 0xC0);
  const Bytes list = dataReply(0x70, 0xB0, {1, 2, 3});
  const Bytes ack = shortFrame(2, 1, 0xB0, Bytes(6, 0));
  // The reply is 12 bytes long (3 of payload plus 9), and the cut after 6 falls just before its
  // length byte, so its length arrives only after the switch.
  codec.Push(join({ack, Bytes(list.begin(), list.begin() + 6)}));

  ASSERT_EQ(MsgCodecSwitchFamily(codec.handle(), kmcp::kLegacy), 1);
  std::uint32_t length = 0;
  const std::uint8_t* last = MsgCodecLastCommand(codec.handle(), &length);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last[2], 1) << "the last frame is kept for a resend";
  codec.Push(Bytes(list.begin() + 6, list.end()));
  // The ack was whole before the switch and stays first; the reply's id has type 4 in its top
  // byte, then sub-type 0x70.
  EXPECT_EQ(codec.DrainIds(), (std::vector<std::uint32_t>{kmcp::kMsgAck, 0x04700000}));

  const Bytes next = codec.Build(kmcp::kCmdConnect);
  EXPECT_EQ(next[2], 2);
  EXPECT_EQ(next[4], 0xB0) << "the legacy family's destination";
  EXPECT_EQ(MsgCodecSwitchFamily(codec.handle(), 9), 0);
  MsgCodec* none = nullptr;
  EXPECT_EQ(MsgCodecSwitchFamily(&none, kmcp::kLegacy), 0);
}

TEST(KmcpHandle, CreateRefusesASetHandleAndUnknownFamilies) {
  MsgCodec* codec = nullptr;
  EXPECT_EQ(MsgCodecCreate(&codec, 5), 0);
  EXPECT_EQ(codec, nullptr);
  ASSERT_EQ(MsgCodecCreate(&codec, kmcp::kL2Wired), 1);
  MsgCodec* kept = codec;
  // The family is valid here, so the refusal comes from the handle already being set.
  EXPECT_EQ(MsgCodecCreate(&codec, kmcp::kLegacy), 0);
  EXPECT_EQ(codec, kept);
  MsgCodecDestroy(&codec);
  EXPECT_EQ(codec, nullptr);
  MsgCodecDestroy(&codec);
  // Destroy left the handle null, and calls through it return 0.
  EXPECT_EQ(MsgCodecPush(&codec, "x", 1), 0);
  EXPECT_EQ(MsgCodecDecode(&codec, 0, nullptr, 0, 1), 0u);
}

}  // namespace
