// The identity exchange over a scripted transport with its own clock: which answers make a family,
// which are ignored, and the bound that ends a probe of a device that only streams.
#include <gtest/gtest.h>

#include "scripted_device.h"
#include "tlcore/comm/discovery/family_probe.h"

namespace {

using namespace protocoltest;
using tlcore::comm::internal::identifyFamily;
using tlcore::comm::internal::ProbeBounds;

constexpr std::uint32_t kAll = 0x15;

// The frame bytes an answer to the request `f` echoes: its sequence and its bytes 5 and 6.
std::uint8_t seq(const Bytes& f) { return f[2]; }

Bytes ackOf(const Bytes& f, int wrongByte = -1) {
  Bytes body{f[5], f[6], 0, 0, 0, 0};
  std::uint8_t source = f[4];
  std::uint8_t sequence = seq(f);
  if (wrongByte == 0) source ^= 1;
  if (wrongByte == 1) sequence ^= 1;
  if (wrongByte >= 2) body[static_cast<std::size_t>(wrongByte - 2)] ^= 1;
  return tk::encodeLinkFrame(2, sequence, source, 0xA0, body);
}

Bytes identityOf(const Bytes& f, const std::string& letters) {
  Bytes payload{42, 0, 0, 0};
  for (int i = 4; i >= 0; --i) payload.push_back(static_cast<std::uint8_t>(letters[i]));
  return tk::encodeDataReply(seq(f), 0xC0, 0xA0, 0x15, payload);
}

Bytes productionOf(const Bytes& f, std::uint8_t source) {
  return tk::encodeLinkFrame(6, seq(f), source, 0xA0, {f[5], f[6], 0, 5, 3, 0xC0});
}

struct Case {
  const char* name;
  std::function<void(const Bytes& f, ScriptedDevice& d)> answer;
  std::uint32_t mask;
  int family;
  std::size_t requests;
};

const Case kCases[] = {
    {"a Drivara hub",
     [](const Bytes& f, ScriptedDevice& d) {
       d.Send(join({ackOf(f), identityOf(f, "KCH01")}));
     },
     kAll, 2, 1},
    {"a Tamber hub",
     [](const Bytes& f, ScriptedDevice& d) {
       d.Send(join({ackOf(f), identityOf(f, "CKH01")}));
     },
     kAll, 1, 1},
    {"a Tamber hub outside the mask",
     [](const Bytes& f, ScriptedDevice& d) {
       d.Send(join({ackOf(f), identityOf(f, "CKH01")}));
     },
     0x10, -1, 1},
    {"an unknown identity",
     [](const Bytes& f, ScriptedDevice& d) {
       d.Send(join({ackOf(f), identityOf(f, "XYZ01")}));
     },
     kAll, -1, 1},
    {"an identity reply before any acknowledgement is taken at once",
     [](const Bytes& f, ScriptedDevice& d) { d.Send(identityOf(f, "KCH01")); }, kAll, 2, 1},
    {"a legacy suit", [](const Bytes& f, ScriptedDevice& d) { d.Send(productionOf(f, 0xB0)); },
     0x01, 0, 1},
    {"a legacy suit outside the mask",
     [](const Bytes& f, ScriptedDevice& d) { d.Send(productionOf(f, 0xB0)); }, 0x10, -1, 1},
    {"a production message from the hub address is no legacy suit",
     [](const Bytes& f, ScriptedDevice& d) { d.Send(productionOf(f, 0xC0)); }, kAll, -1, 3},
    {"never answered", nullptr, kAll, -1, 3},
    {"acknowledged, the reply comes on the third attempt",
     [](const Bytes& f, ScriptedDevice& d) {
       d.Send(ackOf(f));
       if (d.written.size() == 3) d.Send(identityOf(f, "KCH01"));
     },
     kAll, 2, 3},
    {"a reply under another sequence number is dropped",
     [](const Bytes& f, ScriptedDevice& d) {
       Bytes other = f;
       other[2] ^= 1;
       d.Send(join({ackOf(f), identityOf(other, "KCH01")}));
     },
     kAll, -1, 3},
};

class IdentityExchange : public ::testing::TestWithParam<Case> {};

TEST_P(IdentityExchange, DecidesTheFamily) {
  const Case& c = GetParam();
  ScriptedDevice device;
  device.onWrite = c.answer;
  EXPECT_EQ(identifyFamily(&device, c.mask, device.Clock()), c.family);
  EXPECT_EQ(device.written.size(), c.requests);
  // Every attempt writes the same frame again.
  for (const Bytes& frame : device.written) EXPECT_EQ(frame, device.written.front());
}

INSTANTIATE_TEST_SUITE_P(Answers, IdentityExchange, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Each compared byte of the acknowledgement in turn: the wrong one is ignored without counting an
// attempt, the right one after it still leads to the reply.
TEST(IdentityExchangeAcknowledgement, DifferingInAnyComparedByteIsIgnored) {
  for (int wrong = 0; wrong < 8; ++wrong) {
    SCOPED_TRACE(wrong);
    ScriptedDevice device;
    device.onWrite = [wrong](const Bytes& f, ScriptedDevice& d) {
      d.Send(join({ackOf(f, wrong), ackOf(f), identityOf(f, "KCH01")}));
    };
    EXPECT_EQ(identifyFamily(&device, kAll, device.Clock()), 2);
    EXPECT_EQ(device.written.size(), 1u);
  }
}

// Motion keeps arriving and nothing answers: no wait ever times out, so only the bound ends it.
TEST(IdentityExchangeBound, AStreamingDeviceEndsWithinThreeSeconds) {
  ScriptedDevice device;
  std::uint8_t sequence = 0;
  device.stream = [&] { return motion(1, sequence++); };
  EXPECT_EQ(identifyFamily(&device, kAll, device.Clock()), -1);
  EXPECT_GE(device.now, 3000);
  EXPECT_LT(device.now, 3000 + 2 * device.streamStepMs + 500);
  EXPECT_EQ(device.written.size(), 1u);
}

// A silent device: each attempt waits its time, and the probe ends after its last attempt or at
// its bound, whichever comes first; the product's bounds by default, longer ones when given.
TEST(IdentityExchangeBound, ASilentDeviceIsAskedAsTheBoundsSay) {
  const struct {
    ProbeBounds bounds;
    std::int64_t endsAtMs;
    std::size_t writes;
  } cases[] = {{ProbeBounds(), 1500, 3},
               {{2000, 3, 5000}, 5000, 3},
               {{30000, 3, 90000}, 90000, 3},
               {{30000, 1, 90000}, 30000, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.endsAtMs);
    ScriptedDevice device;
    EXPECT_EQ(identifyFamily(&device, kAll, device.Clock(), c.bounds), -1);
    EXPECT_EQ(device.now, c.endsAtMs);
    EXPECT_EQ(device.written.size(), c.writes);
  }
}

TEST(IdentityExchangeBound, AFailedWriteEndsAtOnce) {
  ScriptedDevice device;
  device.failWrites = true;
  EXPECT_EQ(identifyFamily(&device, kAll, device.Clock()), -1);
  EXPECT_EQ(identifyFamily(nullptr, kAll), -1);
}

}  // namespace
