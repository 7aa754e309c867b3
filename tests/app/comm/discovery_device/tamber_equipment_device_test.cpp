// A Tamber hub found on a port becomes a serial equipment with the Tamber helper.
#include <gtest/gtest.h>

#include "discovery_support.h"
#include "tlcore/comm/discovery/serialport_equipment.h"
#include "tlcore/comm/equipment/tamber_helper.h"

namespace {

using namespace discoverytest;
using tlcore::comm::SerialportEquipment;
using tlcore::comm::TamberHelper;
using tlcore::comm::internal::ProbeSerialPort;

// Follows a hub from its port to its sensor list: the probe's result is handed to the equipment,
// initializing that provides the helper, and the helper's connect fills the list.
TEST(TamberEquipment, AProbedHubConnectsAndListsItsSensorsInTheHubsOrder) {
  suitsim::DeviceOptions options = deviceOptions(suitsim::DeviceKind::Tamber, "CKH01");
  options.sensorIds = {7, 3, 5};
  auto device = simulate(options);
  auto info = ProbeSerialPort(device->path(), 0x04, kAnswerWaitedFor);
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(info->family, 1);

  // The equipment takes over the probe's result, so info is null from here on and is checked
  // before.
  SerialportEquipment equipment(std::move(info));
  ASSERT_TRUE(equipment.Initialize());
  equipmenttest::ResultLog log;
  equipment.SetDelegate(&log);
  auto* helper = dynamic_cast<TamberHelper*>(equipment.GetHelper());
  ASSERT_NE(helper, nullptr);
  EXPECT_TRUE(equipment.GetSensorIds().empty());
  ASSERT_TRUE(helper->Connect(0));
  // The result is delivered through the event loop, which this wait runs; the sensor list is read
  // only afterwards.
  ASSERT_TRUE(log.WaitFor(1));
  EXPECT_EQ(log.Find(1)->result, 0u);
  // The ids are deliberately unsorted, so a list sorted as 3, 5, 7 would fail.
  EXPECT_EQ(equipment.GetSensorIds(), (std::vector<std::uint8_t>{7, 3, 5}));
  EXPECT_EQ(equipment.GetDataFrequency(), 96);
  EXPECT_EQ(equipment.GetActorCount(), 1);
}

}  // namespace
