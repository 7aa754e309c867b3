// Recognising hubs by their first datagrams: the identity reply whole or in pieces, a frame that
// decides at once, senders that never become hubs, and the caps on what unknown senders leave.
#include <gtest/gtest.h>

#include <QByteArray>
#include <string>
#include <vector>

#include "hub_intake.h"
#include "packet_encoder/link_frames.h"
#include "packet_encoder/packet_encoder.h"

namespace {

using namespace tlcore::comm::internal;

const QByteArray kReply("OK\x2A\0\0\0\x01\x02HKC\r\n", 13);

QByteArray toByteArray(const std::vector<std::uint8_t>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}
QByteArray motionFrame() {
  return toByteArray(tk::encodeDeviceFrame(1, {tk::SensorFrameSamples{}}));
}
// A data reply from the hub to the PC, and a command from the PC to the hub.
QByteArray replyToThePc() {
  return toByteArray(tk::encodeDataReply(3, 0xC0, 0xA0, 0x15, {1, 2, 3}));
}
QByteArray commandToTheHub() {
  return toByteArray(tk::encodeLinkFrame(1, 3, 0xA0, 0xC0, {0x01, 0x02, 0, 0, 0, 0}));
}

std::uint64_t addressKey(std::uint32_t ipv4, std::uint16_t port) {
  return (static_cast<std::uint64_t>(ipv4) << 32) | port;
}

TEST(IdentityReply, IsFoundWithinTheBytesAndNeverBeyondThem) {
  struct Case {
    const char* what;
    QByteArray data;
    IdentityReply expected;
  } const cases[] = {
      {"the reply", kReply, IdentityReply::kReply},
      {"behind noise", QByteArray("xyz") + kReply, IdentityReply::kReply},
      {"behind an OK that is none", QByteArray("OKOK") + kReply, IdentityReply::kReply},
      {"ten bytes of it", kReply.left(10), IdentityReply::kTooShort},
      {"an OK near the end", QByteArray("0123456789abcOK12"), IdentityReply::kTooShort},
      {"no OK", QByteArray("0123456789abcdef"), IdentityReply::kNone},
      {"OK and something else", QByteArray("OK\x2A\0\0\0\x01\x02HKX\r\n", 13),
       IdentityReply::kNone},
      {"another hub's letters", QByteArray("OK\x2A\0\0\0\x01\x02KCH\r\n", 13),
       IdentityReply::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(parseIdentityReply(c.data), c.expected) << c.what;
}

TEST(HubDecision, AFrameDecidesAtOnceElseTheIdentityReply) {
  struct Case {
    const char* what;
    QByteArray data;
    HubVerdict expected;
  } const cases[] = {
      {"a motion frame", motionFrame(), HubVerdict::kHub},
      {"a reply to the PC", replyToThePc(), HubVerdict::kHub},
      {"a command to a hub", commandToTheHub(), HubVerdict::kNotHub},
      {"the identity reply", kReply, HubVerdict::kHub},
      {"ten bytes of a motion frame", motionFrame().left(10), HubVerdict::kUndecided},
      {"ten bytes of the reply", kReply.left(10), HubVerdict::kUndecided},
      {"noise", QByteArray(40, 'n'), HubVerdict::kNotHub},
  };
  for (const Case& c : cases) EXPECT_EQ(decideHub(c.data), c.expected) << c.what;
}

TEST(DatagramRoute, OwnDatagramsAreIgnoredAndOnlyTheLocalPortIsChecked) {
  const std::uint64_t own = addressKey(0x7F000002, 7009);
  struct Case {
    const char* what;
    std::uint64_t sender;
    bool linked;
    Route expected;
  } const cases[] = {
      {"the socket's own", own, false, Route::kIgnore},
      {"the socket's own, even when linked", own, true, Route::kIgnore},
      {"a linked hub", addressKey(0x7F000003, 7009), true, Route::kForward},
      {"a linked hub on another port", addressKey(0x7F000003, 7100), true, Route::kForward},
      {"an unknown sender on the local port", addressKey(0x7F000003, 7009), false, Route::kCheck},
      {"an unknown sender on another port", addressKey(0x7F000003, 7100), false, Route::kDrop},
  };
  for (const Case& c : cases)
    EXPECT_EQ(routeDatagram(c.sender, own, c.linked), c.expected) << c.what;
}

TEST(HubIntake, AShortFirstDatagramIsHeldAndDecidedByTheNext) {
  HubIntake intake;
  const std::uint64_t hub = addressKey(0x7F000003, 7009);
  EXPECT_EQ(intake.Check(hub, kReply.left(10)), HubIntake::Outcome::kHeld);
  EXPECT_EQ(intake.ProbeSize(hub), 10);
  EXPECT_EQ(intake.Check(hub, kReply.mid(10)), HubIntake::Outcome::kNewHub);
  EXPECT_EQ(intake.ProbeSize(hub), 0);
  EXPECT_EQ(intake.EarlySize(hub), 3) << "the deciding datagram starts the early data";
  EXPECT_EQ(intake.Check(hub, motionFrame()), HubIntake::Outcome::kEarly);
  EXPECT_EQ(intake.Link(hub), kReply.mid(10) + motionFrame());
  EXPECT_EQ(intake.EarlySize(hub), -1);
  EXPECT_EQ(intake.HubCount(), 1u);
}

TEST(HubIntake, AnOkThatIsNoReplyAndThenAReplyIsRecognisedByTheReply) {
  HubIntake intake;
  const std::uint64_t hub = addressKey(0x7F000003, 7009);
  EXPECT_EQ(intake.Check(hub, QByteArray("OK garbage here")), HubIntake::Outcome::kDropped);
  EXPECT_EQ(intake.ProbeSize(hub), 0);
  EXPECT_EQ(intake.Check(hub, kReply), HubIntake::Outcome::kNewHub);
}

TEST(HubIntake, CapsWhatUnknownSendersLeave) {
  HubIntake intake;
  // Held bytes: a sender that never decides is dropped once it passes 256 bytes.
  const std::uint64_t talker = addressKey(0x0A000001, 7009);
  int held = 0;
  HubIntake::Outcome outcome = HubIntake::Outcome::kHeld;
  while (outcome == HubIntake::Outcome::kHeld) {
    outcome = intake.Check(talker, QByteArray("OK") + QByteArray(9, 'x'));
    held = intake.ProbeSize(talker);
    ASSERT_LE(held, HubIntake::kProbeLimit);
  }
  EXPECT_EQ(outcome, HubIntake::Outcome::kDropped);
  EXPECT_EQ(intake.ProbeSize(talker), 0);

  // Early data: a hub that never links keeps at most 1 MiB.
  const std::uint64_t hub = addressKey(0x0A000002, 7009);
  ASSERT_EQ(intake.Check(hub, kReply), HubIntake::Outcome::kNewHub);
  const QByteArray chunk(60000, 'd');
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(intake.Check(hub, chunk), HubIntake::Outcome::kEarly);
    ASSERT_LE(intake.EarlySize(hub), HubIntake::kEarlyLimit);
  }

  // Hubs: sixteen at a time, linked or waiting; the seventeenth is not recognised.
  for (std::uint32_t i = 3; intake.HubCount() < HubIntake::kMaxHubs; ++i) {
    const std::uint64_t next = addressKey(0x0A000000 + i, 7009);
    ASSERT_EQ(intake.Check(next, kReply), HubIntake::Outcome::kNewHub);
    if (i % 2) intake.Link(next);
  }
  EXPECT_EQ(intake.Check(addressKey(0x0B000000, 7009), kReply), HubIntake::Outcome::kDropped);
  EXPECT_EQ(intake.EarlySize(addressKey(0x0B000000, 7009)), -1);
  intake.Clear();
  EXPECT_EQ(intake.Check(addressKey(0x0B000000, 7009), kReply), HubIntake::Outcome::kNewHub);
}

}  // namespace
