// The helpers over a transport the test controls: a device that never opens, a device that dies,
// operations posted once the helper stops, and the operations that are refused at once.
#include <gtest/gtest.h>

#include "equipment_support.h"
#include "packet_encoder/link_frames.h"
#include "scripted_device.h"

namespace {

using namespace equipmenttest;
using tlcore::comm::DrivaraHelper;
using tlcore::comm::kDrivaraFamily;
using tlcore::comm::kLegacyFamily;
using tlcore::comm::LegacyHelper;

// The open waits on a future the test holds, so both operations are queued before it can fail.
// When it does fail, PowerOff is still answered under number 16 with result 8, the code
// MapSendResult gives for send result 4, while Connect is dropped without a report of its own.
TEST(HelperWithoutDevice, ARunAtStopTaskSendsNothingAndReportsAFailure) {
  std::promise<void> open;
  auto equipment = fakeEquipment(kDrivaraFamily, nullptr, open.get_future().share());
  ASSERT_TRUE(equipment);
  ResultLog log;
  // Set before the promise is fulfilled, so the failure cannot be reported before anyone listens.
  equipment->SetDelegate(&log);
  auto* helper = static_cast<DrivaraHelper*>(equipment->GetHelper());
  // Posted while the device is still being opened; then the open fails.
  EXPECT_TRUE(helper->PowerOff());
  // True only means the operation was queued; nothing has been sent at this point.
  EXPECT_TRUE(helper->Connect());
  open.set_value();
  ASSERT_TRUE(log.WaitFor(16));
  EXPECT_EQ(log.Find(16)->result, 8u);
  equipment->Release();  // the thread has ended: returns at once
  // Reports are queued for this thread. Without this flush, finding no result for 1 could just
  // mean that it had not been delivered yet.
  deliverQueued();
  EXPECT_EQ(log.Find(1), nullptr);  // the ordinary task never ran
  EXPECT_EQ(log.results.size(), 1u);
}

// No future is passed here, so the open fails without waiting for the test and the thread stops by
// itself. PowerOff is refused as well: running at the stop helps only an operation that was posted
// before the stop.
TEST(HelperWithoutDevice, OperationsPostedAfterTheThreadStoppedReturnFalse) {
  auto equipment = fakeEquipment(kLegacyFamily, nullptr);
  ASSERT_TRUE(equipment);
  auto* core = dynamic_cast<tlcore::comm::internal::HelperImplCore*>(equipment->GetHelper());
  // The wait has to come before the calls below, since an operation posted while the device is
  // still being opened is accepted and returns true.
  ASSERT_TRUE(waitFor([&] { return core->IsStopRequested(); }));
  auto* helper = static_cast<LegacyHelper*>(equipment->GetHelper());
  EXPECT_FALSE(helper->Connect());
  EXPECT_FALSE(helper->StartCalculation());
  EXPECT_FALSE(helper->Sleep());
  EXPECT_FALSE(helper->PowerOff());
  EXPECT_TRUE(helper->GetSensorIds().empty());
  EXPECT_EQ(helper->GetDataFrequency(), 0u);
}

// With a null private part, operations return false, reads give zero or an empty string, and the
// helper counts as stopped. The family number does not depend on that part: it is still 2 for
// Drivara and 0 for legacy.
TEST(HelperWithoutPrivatePart, RefusesEverything) {
  FakeDrivaraHelper drivara(nullptr);
  EXPECT_FALSE(drivara.Connect());
  EXPECT_FALSE(drivara.SetAsyncCompassDataDelegate(nullptr));
  EXPECT_TRUE(drivara.IsStopRequested());
  EXPECT_EQ(drivara.GetDataFrequency(), 0u);
  EXPECT_EQ(drivara.GetHubSerialNumber(), "");
  EXPECT_TRUE(drivara.NoOperation6());
  EXPECT_TRUE(drivara.NoOperation7());
  EXPECT_FALSE(drivara.NoOperation14());
  EXPECT_EQ(drivara.GetFamily(), 2);
  FakeLegacyHelper legacy(nullptr);
  EXPECT_FALSE(legacy.PowerOff());
  EXPECT_EQ(legacy.GetActorCount(), 0u);
  EXPECT_EQ(legacy.GetFamily(), 0);
}

// The first argument is checked when the call is made: 4 is the lowest refused value, and 255
// shows that nothing higher in a byte slips through.
TEST(DrivaraHelperCommands, Command75AboveThreeSendsNothing) {
  auto device = std::make_shared<FakeDevice>();
  auto equipment = fakeEquipment(kDrivaraFamily, device);
  ASSERT_TRUE(equipment);
  auto* helper = static_cast<DrivaraHelper*>(equipment->GetHelper());
  EXPECT_FALSE(helper->Command75(4, 5));
  EXPECT_FALSE(helper->Command75(255, 5));
  // Released before the count is read, so the I/O thread can no longer write while it is checked.
  equipment->Release();
  EXPECT_EQ(device->Written(), 0u);
}

// A device gone from under an open port fails every wait at once: the poll sleeps out its
// 5 ms each time instead of spinning.
TEST(HelperPoll, ADeadDeviceIsPolledAtMostEvery5Ms) {
  auto device = std::make_shared<FakeDevice>();
  // Killed before the equipment exists, so even the first wait meets a dead device.
  device->Kill();
  auto equipment = fakeEquipment(kLegacyFamily, device);
  ASSERT_TRUE(equipment);
  ASSERT_TRUE(waitFor([&] { return device->Waits().size() >= 8; }));
  equipment->Release();
  const auto waits = device->Waits();
  // Eight or more waits give at least seven gaps. The bound is 4 ms and not 5 to leave room for
  // timer rounding; there is no upper bound, because a busy machine may well be late.
  for (std::size_t i = 1; i < waits.size(); ++i)
    EXPECT_GE(waits[i] - waits[i - 1], std::chrono::milliseconds(4)) << i;
}

// Answers every command with an acknowledgement and a done result, and the sensor queries with
// the listed sensors.
Bytes answerDone(const Bytes& frame) {
  using namespace protocoltest;
  // Both replies carry the sequence byte of the frame they answer, and the acknowledgement goes
  // ahead of the result.
  const std::uint8_t s = frame[kmcp::kSequenceOffset];
  return join({ack(s), result(s, 0, 0, 0)});
}

// Hosts address the spare as 163 but its reports carry 18, so SetSensorMode0(163) must come back
// as number 36 for sensor 18. Other ids pass unchanged, as 7 does.
TEST(DrivaraHelperCommands, ReportsCarryTheSpareAsTheDeviceNamesIt) {
  auto device = std::make_shared<FakeDevice>();
  // Set before the equipment is built, because its I/O thread may ask for an answer as soon as it
  // runs.
  device->answer = answerDone;
  auto equipment = fakeEquipment(kDrivaraFamily, device);
  ASSERT_TRUE(equipment);
  ResultLog log;
  equipment->SetDelegate(&log);
  auto* helper = static_cast<DrivaraHelper*>(equipment->GetHelper());
  const struct {
    std::function<bool()> post;
    std::uint32_t require;
    std::uint8_t sensorId;
  } cases[] = {
      {[&] { return helper->SetSensorMode0(163); }, 36, 18},
      {[&] { return helper->SetSensorMode5(7); }, 37, 7},
      {[&] { return helper->SetSensorMode3(7); }, 38, 7},
      {[&] { return helper->SetSensorMode1(7); }, 39, 7},
      {[&] { return helper->SetSensorMode6(7); }, 40, 7},
      {[&] { return helper->SetSensorMode4(7); }, 41, 7},
      {[&] { return helper->SetSensorMode2(7); }, 42, 7},
      {[&] { return helper->SetSensorMode7(163); }, 44, 18},
      {[&] { return helper->Command75(2, 5); }, 81, 5},
      {[&] { return helper->Command76(163, 163); }, 78, 18},
      {[&] { return helper->Command78(9); }, 71, 9},
      {[&] { return helper->Command77(9); }, 72, 9},
      {[&] {
         return helper->Command79(9, {1, 2});
       },
       73, 9},
      {[&] { return helper->Command0x20000030(9); }, 61, 9},
      {[&] { return helper->CalibrateSensor(163); }, 20, 18},
      {[&] { return helper->SwitchHubCommunicationFrequency(163, 0x61); }, 59, 18},
  };
  // Everything is posted before any report is awaited. The checks below pair report i with row i,
  // so they also prove that reports come back in posting order.
  for (const auto& c : cases) EXPECT_TRUE(c.post());
  ASSERT_TRUE(waitFor([&] { return log.results.size() >= std::size(cases); }));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Logged& got = log.results[i];
    EXPECT_EQ(got.type, 10) << i;
    EXPECT_EQ(got.require, cases[i].require) << i;
    EXPECT_EQ(got.result, 0u) << i;
    EXPECT_EQ(got.sensorId, cases[i].sensorId) << i;
  }
}

}  // namespace
