// The family probe on simulated devices over pseudo-terminals.
#include <gtest/gtest.h>

#include "discovery_support.h"

namespace {

using namespace discoverytest;
using tlcore::comm::internal::ProbeSerialPort;

// One row of the table: the simulated device, the mask given to the probe, and the family number
// the probe must return, where -1 stands for a null result.
struct ProbeCase {
  const char* name;
  suitsim::DeviceOptions device;
  std::uint32_t mask;
  int family;  // -1: nothing
};

// Works on its own copy of the options and appends one rule for the identity command, so nested
// calls add up their faults.
suitsim::DeviceOptions withFault(suitsim::DeviceOptions options, suitsim::FaultRule::Kind kind,
                                 int times) {
  suitsim::FaultRule rule;
  rule.kind = kind;
  rule.command = "identity";
  rule.times = times;
  options.faults.push_back(rule);
  return options;
}

// Motion flows from the start while the identity command is never acknowledged, so the probe sees
// bytes but no answer.
suitsim::DeviceOptions streaming(suitsim::DeviceOptions options) {
  options.streamAtStart = true;
  return withFault(options, suitsim::FaultRule::NoAck, -1);
}

// In these rows a family is accepted when bit 2 * family of the mask is set: 0x01 for 0, 0x04 for
// 1, 0x10 for 2. Together they make 0x15, so the last row fails for want of an answer, not because
// of the mask.
const ProbeCase kProbeCases[] = {
    {"Drivara hub", deviceOptions(suitsim::DeviceKind::Drivara), 0x10, 2},
    {"Tamber identity, Drivara only", deviceOptions(suitsim::DeviceKind::Drivara, "CKH01"), 0x10,
     -1},
    {"Tamber identity, Tamber allowed", deviceOptions(suitsim::DeviceKind::Drivara, "CKH01"), 0x04,
     1},
    {"Drivara hub, empty mask", deviceOptions(suitsim::DeviceKind::Drivara), 0, -1},
    {"legacy suit, legacy allowed", deviceOptions(suitsim::DeviceKind::Legacy), 0x01, 0},
    {"legacy suit, Drivara only", deviceOptions(suitsim::DeviceKind::Legacy), 0x10, -1},
    {"wrong acknowledgement once",
     withFault(deviceOptions(suitsim::DeviceKind::Drivara), suitsim::FaultRule::WrongSequenceAck,
               1),
     0x10, 2},
    {"a streaming device that answers nothing",
     streaming(deviceOptions(suitsim::DeviceKind::Drivara)), 0x15, -1},
};

class FamilyProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(FamilyProbe, OnTheSimulator) {
  const ProbeCase& c = GetParam();
  auto device = simulate(c.device);
  // A device that never answers meets the product's bounds: no load makes it answer.
  const bool answers = !c.device.streamAtStart;
  // streamAtStart doubles as the mark of a silent device; a new row that streams but answers would
  // get the default bounds too.
  auto info = ProbeSerialPort(device->path(), c.mask, answers ? kAnswerWaitedFor : ProbeBounds());
  if (c.family < 0) {
    EXPECT_EQ(info, nullptr);
    return;
  }
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->family, c.family);
  EXPECT_EQ(info->portName, device->path());
}

// Test names come from the row index because the rows' own names hold spaces and commas, which
// GoogleTest does not accept. Inserting a row renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Devices, FamilyProbe, ::testing::ValuesIn(kProbeCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(FamilyProbeOpen, APortThatDoesNotOpenGivesNothing) {
  EXPECT_EQ(ProbeSerialPort("/nonexistent/pts/99", 0x15), nullptr);
}

}  // namespace
