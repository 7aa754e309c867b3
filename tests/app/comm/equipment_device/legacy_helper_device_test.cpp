// The legacy helper behind an equipment, on the suit simulator's receiver over a pseudo-terminal:
// its reports, the actors and data rate its sensor ids make, and a power-off sent while it stops.
#include <gtest/gtest.h>

#include <algorithm>

#include "equipment_support.h"
#include "host_link.h"
#include "suitsim/device/device.h"
#include "tlcore/comm/equipment/serialport_helpers.h"

namespace {

using namespace equipmenttest;
using tlcore::comm::LegacyHelper;
using tlcore::comm::internal::SerialPortDescription;
using tlcore::comm::internal::SerialportLegacyHelperImpl;

// Builds an equipment whose factory opens the receiver's port. The port is captured by value
// because the equipment keeps the factory beyond this call. A null return means initialization
// failed, so callers check it first.
std::unique_ptr<TestEquipment> legacySuitOn(const suitsim::Device& device) {
  const auto port = SerialPortDescription::FromName(QString::fromStdString(device.path()));
  auto equipment = std::make_unique<TestEquipment>(
      tlcore::comm::kLegacyFamily, [port](EquipmentImpl* impl) -> BaseHelper* {
        auto* helper = new SerialportLegacyHelperImpl(port);
        helper->Initialize(impl);
        return helper;
      });
  // The move is needed: a local inside a conditional expression is not moved implicitly, and a
  // unique_ptr cannot be copied.
  return equipment->Initialize() ? std::move(equipment) : nullptr;
}

suitsim::DeviceOptions legacyReceiver(Bytes sensorIds) {
  suitsim::DeviceOptions options;
  options.kind = suitsim::DeviceKind::Legacy;
  options.sensorIds = std::move(sensorIds);
  return options;
}

Bytes idRange(std::uint8_t first, std::uint8_t last) {
  Bytes ids;
  // Counting in int lets last be 255; a byte counter would wrap to 0 and the loop would never end.
  // If first is above last, the list is empty.
  for (int id = first; id <= last; ++id) ids.push_back(static_cast<std::uint8_t>(id));
  return ids;
}

// Each actor covers 17 ids and only the largest id counts, not how many there are: 17 gives one
// actor, 34 two, and 35 already three. 52 lies past 3 * 17 = 51, so both the actors and the rate
// become 0.
TEST(LegacyHelperOnTheSimulator, TheLargestSensorIdGivesActorsAndDataRate) {
  const struct {
    Bytes ids;
    int actors;
    int frequency;
  } cases[] = {{idRange(1, 17), 1, 96}, {{1, 34}, 2, 48}, {{1, 35}, 3, 30}, {{1, 52}, 0, 0}};
  for (const auto& c : cases) {
    // Each case has its own receiver and equipment, so no ids are left over from the one before.
    suitsim::Device receiver(legacyReceiver(c.ids), devicetest::ShortRecording(),
                             suitsim::openPseudoTerminal());
    auto equipment = legacySuitOn(receiver);
    ASSERT_TRUE(equipment);
    ResultLog log;
    equipment->SetDelegate(&log);
    auto* helper = static_cast<LegacyHelper*>(equipment->GetHelper());
    ASSERT_TRUE(helper->Connect());
    ASSERT_TRUE(log.WaitFor(1));
    EXPECT_EQ(log.Find(1)->result, 10u);             // the receiver answered with its list
    EXPECT_TRUE(equipment->GetSensorIds().empty());  // not before the stream started
    EXPECT_EQ(equipment->GetActorCount(), 0);

    // Only this step makes the ids and the values derived from them readable; the checks above
    // show that Connect alone does not.
    ASSERT_TRUE(helper->StartCalculation());
    ASSERT_TRUE(log.WaitFor(45));
    EXPECT_EQ(log.Find(45)->result, 0u);
    EXPECT_EQ(log.Find(45)->type, 1);
    EXPECT_EQ(equipment->GetSensorIds(), c.ids);
    EXPECT_EQ(equipment->GetActorCount(), c.actors) << int(c.ids.back());
    EXPECT_EQ(equipment->GetDataFrequency(), c.frequency) << int(c.ids.back());
  }
}

// The stop request follows the power-off at once. The command must still reach the receiver and be
// reported, while a Connect made after the request is refused.
TEST(LegacyHelperOnTheSimulator, APowerOffPostedJustBeforeTheStopIsStillSent) {
  suitsim::Device receiver(legacyReceiver(idRange(1, 17)), devicetest::ShortRecording(),
                           suitsim::openPseudoTerminal());
  ResultLog log;
  FrameLog frames;  // outlives the equipment, whose I/O thread delivers until it is released
  auto equipment = legacySuitOn(receiver);
  ASSERT_TRUE(equipment);
  equipment->SetDelegate(&log);
  equipment->SetAsyncDelegate(&frames);
  auto* helper = static_cast<LegacyHelper*>(equipment->GetHelper());
  ASSERT_TRUE(helper->Connect());
  ASSERT_TRUE(helper->StartCalculation());
  // Waiting for the later of the two operations is enough before looking at the stream.
  ASSERT_TRUE(log.WaitFor(45));
  // Raw frames reach the listener unchanged.
  ASSERT_TRUE(waitFor([&] { return frames.Count() >= 34; }));
  // Each delivery is one 37-byte frame, not a joined step of all sensors.
  for (const Bytes& f : frames.Strings()) {
    ASSERT_EQ(f.size(), 37u);
    EXPECT_EQ(f[1], 9);
  }

  ASSERT_TRUE(helper->PowerOff());
  equipment->RequestStop();
  EXPECT_FALSE(helper->Connect());  // stopping: nothing more is taken
  // Release waits for the I/O thread, which sends the pending power-off before it ends. Its report
  // is queued for this thread, so it can still be collected afterwards.
  equipment->Release();
  ASSERT_TRUE(log.WaitFor(16));
  EXPECT_EQ(log.Find(16)->result, 0u);
  const auto commands = receiver.status().commands;
  EXPECT_TRUE(std::any_of(commands.begin(), commands.end(),
                          [](const suitsim::HostCommand& c) { return c.name == "power-off"; }));
}

}  // namespace
