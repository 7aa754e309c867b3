// Recognising hubs by their first datagrams: the identity reply whole or in pieces, a frame that
// decides at once, senders that never become hubs, the caps on what unknown senders leave, and
// the times after which undecided senders are forgotten and hubs that fell silent or never
// answered their helpers are let go.
#include <gtest/gtest.h>

#include <QByteArray>
#include <functional>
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
  EXPECT_EQ(intake.Check(hub, kReply.left(10), 0), HubIntake::Outcome::kHeld);
  EXPECT_EQ(intake.ProbeSize(hub), 10);
  EXPECT_EQ(intake.Check(hub, kReply.mid(10), 0), HubIntake::Outcome::kNewHub);
  EXPECT_EQ(intake.ProbeSize(hub), 0);
  EXPECT_EQ(intake.EarlySize(hub), 3) << "the deciding datagram starts the early data";
  EXPECT_EQ(intake.Check(hub, motionFrame(), 0), HubIntake::Outcome::kEarly);
  QByteArray early;
  EXPECT_TRUE(intake.Link(hub, early));
  EXPECT_EQ(early, kReply.mid(10) + motionFrame());
  EXPECT_EQ(intake.EarlySize(hub), -1);
  EXPECT_EQ(intake.HubCount(), 1u);
  EXPECT_FALSE(intake.Link(addressKey(0x7F000004, 7009), early)) << "no hub of the intake's";
}

TEST(HubIntake, AnOkThatIsNoReplyAndThenAReplyIsRecognisedByTheReply) {
  HubIntake intake;
  const std::uint64_t hub = addressKey(0x7F000003, 7009);
  EXPECT_EQ(intake.Check(hub, QByteArray("OK garbage here"), 0), HubIntake::Outcome::kDropped);
  EXPECT_EQ(intake.ProbeSize(hub), 0);
  EXPECT_EQ(intake.Check(hub, kReply, 0), HubIntake::Outcome::kNewHub);
}

TEST(HubIntake, CapsWhatUnknownSendersLeave) {
  HubIntake intake;
  // Held bytes: a sender that never decides is dropped once it passes 256 bytes.
  const std::uint64_t talker = addressKey(0x0A000001, 7009);
  int held = 0;
  HubIntake::Outcome outcome = HubIntake::Outcome::kHeld;
  while (outcome == HubIntake::Outcome::kHeld) {
    outcome = intake.Check(talker, QByteArray("OK") + QByteArray(9, 'x'), 0);
    held = intake.ProbeSize(talker);
    ASSERT_LE(held, HubIntake::kProbeLimit);
  }
  EXPECT_EQ(outcome, HubIntake::Outcome::kDropped);
  EXPECT_EQ(intake.ProbeSize(talker), 0);

  // Early data: a hub that never links keeps at most 1 MiB.
  const std::uint64_t hub = addressKey(0x0A000002, 7009);
  ASSERT_EQ(intake.Check(hub, kReply, 0), HubIntake::Outcome::kNewHub);
  const QByteArray chunk(60000, 'd');
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(intake.Check(hub, chunk, 0), HubIntake::Outcome::kEarly);
    ASSERT_LE(intake.EarlySize(hub), HubIntake::kEarlyLimit);
  }

  // Hubs that have not answered: 32 wait at a time, linked or not; the next is not recognised.
  QByteArray early;
  for (std::uint32_t i = 3; intake.WaitingCount() < HubIntake::kMaxWaitingHubs; ++i) {
    const std::uint64_t next = addressKey(0x0A000000 + i, 7009);
    ASSERT_EQ(intake.Check(next, kReply, 0), HubIntake::Outcome::kNewHub);
    if (i % 2) intake.Link(next, early);
  }
  EXPECT_EQ(intake.Check(addressKey(0x0B000000, 7009), kReply, 0), HubIntake::Outcome::kDropped);
  EXPECT_EQ(intake.EarlySize(addressKey(0x0B000000, 7009)), -1);
  intake.Clear();
  EXPECT_EQ(intake.Check(addressKey(0x0B000000, 7009), kReply, 0), HubIntake::Outcome::kNewHub);
}

// A hub that has answered its helper: recognised, linked, asked and heard from.
void answeringHub(HubIntake& intake, std::uint64_t key, HubIntake::Milliseconds now) {
  QByteArray early;
  ASSERT_EQ(intake.Check(key, kReply, now), HubIntake::Outcome::kNewHub);
  ASSERT_TRUE(intake.Link(key, early));
  intake.Asked(key, now);
  ASSERT_TRUE(intake.Heard(key, replyToThePc(), now));
  ASSERT_TRUE(intake.HasAnswered(key));
}

// Senders that merely look like hubs never take a real hub's place: only hubs that answered their
// helpers count against the cap of sixteen.
TEST(HubIntake, OnlyHubsThatAnsweredTheirHelpersCountAgainstTheCap) {
  HubIntake intake;
  QByteArray early;
  for (std::uint32_t i = 0; i < HubIntake::kMaxHubs; ++i) {
    const std::uint64_t fake = addressKey(0x0A000000 + i, 7009);
    ASSERT_EQ(intake.Check(fake, kReply, 0), HubIntake::Outcome::kNewHub);
    intake.Link(fake, early);
  }
  // A real hub after sixteen fakes is recognised, and counts once it answers.
  const std::uint64_t real = addressKey(0x0B000001, 7009);
  answeringHub(intake, real, 0);
  EXPECT_EQ(intake.AnsweredCount(), 1u);
  EXPECT_EQ(intake.WaitingCount(), HubIntake::kMaxHubs);

  // A datagram before any request, or one that is no hub's, answers nothing.
  const std::uint64_t quiet = addressKey(0x0A000000, 7009);
  EXPECT_TRUE(intake.Heard(quiet, replyToThePc(), 0));
  EXPECT_FALSE(intake.HasAnswered(quiet)) << "not asked yet";
  intake.Asked(quiet, 0);
  EXPECT_TRUE(intake.Heard(quiet, commandToTheHub(), 0));
  EXPECT_FALSE(intake.HasAnswered(quiet)) << "no hub's frame";
  EXPECT_TRUE(intake.Heard(quiet, replyToThePc(), 0));
  EXPECT_TRUE(intake.HasAnswered(quiet));

  // Sixteen answered: one more that answers is let go.
  for (std::uint32_t i = 2; intake.AnsweredCount() < HubIntake::kMaxHubs; ++i)
    answeringHub(intake, addressKey(0x0B000000 + i, 7009), 0);
  const std::uint64_t late = addressKey(0x0A000001, 7009);
  intake.Asked(late, 0);
  EXPECT_FALSE(intake.Heard(late, replyToThePc(), 0));
  EXPECT_FALSE(intake.IsHub(late));
  EXPECT_EQ(intake.AnsweredCount(), HubIntake::kMaxHubs);
}

// What each kind of sender has become after the time its rule allows, and just before.
TEST(HubIntake, HubsThatFallSilentOrNeverAnswerAreLetGoInTime) {
  constexpr HubIntake::Milliseconds kSilence = HubIntake::kSilenceMs;
  constexpr HubIntake::Milliseconds kAnswer = HubIntake::kAnswerWithinMs;
  struct Case {
    const char* what;
    // Brings the hub at key to its state; `at` is when the rule's time starts.
    std::function<void(HubIntake&, std::uint64_t key)> make;
    HubIntake::Milliseconds lostAt;  // 0: never, while the test looks
  };
  const auto linked = [](HubIntake& intake, std::uint64_t key) {
    QByteArray early;
    intake.Check(key, kReply, 0);
    intake.Link(key, early);
  };
  const std::vector<Case> cases = {
      {"a fake whose helper never links",
       [](HubIntake& i, std::uint64_t k) { i.Check(k, kReply, 0); }, kAnswer},
      {"a fake that sends nothing more", linked, kSilence},
      {"a sender that keeps talking but never answers its helper",
       [&](HubIntake& i, std::uint64_t k) {
         linked(i, k);
         i.Asked(k, 1000);
         for (HubIntake::Milliseconds t = 0; t <= 2 * kSilence; t += 500)
           i.Heard(k, commandToTheHub(), t);
       },
       1000 + kAnswer},
      {"a hub that answered and then fell silent",
       [](HubIntake& i, std::uint64_t k) { answeringHub(i, k, 2000); }, 2000 + kSilence},
      {"a hub that answered and keeps streaming",
       [](HubIntake& i, std::uint64_t k) {
         answeringHub(i, k, 0);
         for (HubIntake::Milliseconds t = 0; t <= 2 * kSilence; t += 500)
           i.Heard(k, motionFrame(), t);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HubIntake intake;
    const std::uint64_t key = addressKey(0x0A000001, 7009);
    c.make(intake, key);
    const HubIntake::Milliseconds last = c.lostAt ? c.lostAt : 2 * kSilence;
    EXPECT_TRUE(intake.Expire(last - 1).empty());
    const std::vector<std::uint64_t> lost = intake.Expire(last);
    if (c.lostAt) {
      EXPECT_EQ(lost, std::vector<std::uint64_t>{key});
      EXPECT_FALSE(intake.IsHub(key));
      EXPECT_EQ(intake.HubCount(), 0u);
    } else {
      EXPECT_TRUE(lost.empty());
      EXPECT_TRUE(intake.IsHub(key));
    }
  }
}

TEST(HubIntake, UndecidedSendersAreForgottenWhenOldAndTheOldestMakeRoom) {
  HubIntake intake;
  const QByteArray start = kReply.left(10);
  const std::uint64_t first = addressKey(0x0A000001, 7009);
  ASSERT_EQ(intake.Check(first, start, 0), HubIntake::Outcome::kHeld);
  // Its second datagram does not make it younger.
  ASSERT_EQ(intake.Check(first, QByteArray(1, 'O'), HubIntake::kProbeLifeMs - 1),
            HubIntake::Outcome::kHeld);
  intake.Expire(HubIntake::kProbeLifeMs - 1);
  EXPECT_EQ(intake.ProbeSize(first), 11);
  intake.Expire(HubIntake::kProbeLifeMs);
  EXPECT_EQ(intake.ProbeSize(first), 0);
  EXPECT_EQ(intake.ProbeCount(), 0u);

  // Many senders of short probes: no more than the cap are held, the oldest leaving first.
  for (std::uint32_t i = 0; i < 20000; ++i)
    intake.Check(addressKey(0x0C000000 + i, 7009), start, 100 + i / 100);
  EXPECT_EQ(intake.ProbeCount(), HubIntake::kMaxProbes);
  EXPECT_EQ(intake.ProbeSize(addressKey(0x0C000000, 7009)), 0);
  EXPECT_EQ(intake.ProbeSize(addressKey(0x0C000000 + 19999, 7009)), 10);
  // And a real hub among them is still recognised by what it completes.
  const std::uint64_t hub = addressKey(0x0C000000 + 19999, 7009);
  EXPECT_EQ(intake.Check(hub, kReply.mid(10), 400), HubIntake::Outcome::kNewHub);
}

}  // namespace
