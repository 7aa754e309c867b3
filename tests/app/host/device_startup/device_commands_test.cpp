// The actor rows' device commands through each family's command helper: the legacy suit and the
// Drivara hub are the suit simulator's on pseudo-terminals, behind their real helpers; the Tamber
// hub is a fake helper that notes its calls.
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "equipment_support.h"
#include "fake_equipment.h"
#include "host_link.h"
#include "suitsim/device/device.h"
#include "tlcore/comm/equipment/family_commands.h"
#include "tlcore/comm/equipment/serialport_helpers.h"

namespace {

using namespace equipmenttest;
using tlcore::comm::reconnectDevice;
using tlcore::comm::sendDevicePowerCommand;
using tlcore::comm::zeroOutDevice;
using tlcore::comm::internal::SerialPortDescription;
using tlcore::comm::internal::SerialportDrivaraHelperImpl;
using tlcore::comm::internal::SerialportLegacyHelperImpl;

constexpr int kLegacyType = 0, kTamberType = 1, kDrivaraType = 2;

// A simulated device and the equipment over its port, with the real helper of its family.
struct Session {
  explicit Session(suitsim::DeviceKind kind)
      : device(options(kind), devicetest::ShortRecording(), suitsim::openPseudoTerminal()) {
    const auto port = SerialPortDescription::FromName(QString::fromStdString(device.path()));
    const bool drivara = kind == suitsim::DeviceKind::Drivara;
    equipment = std::make_unique<TestEquipment>(
        drivara ? tlcore::comm::kDrivaraFamily : tlcore::comm::kLegacyFamily,
        [port, drivara](EquipmentImpl* impl) -> BaseHelper* {
          if (drivara) {
            auto* helper = new SerialportDrivaraHelperImpl(port);
            helper->Initialize(impl);
            return helper;
          }
          auto* helper = new SerialportLegacyHelperImpl(port);
          helper->Initialize(impl);
          return helper;
        });
    if (!equipment->Initialize()) equipment.reset();
    if (equipment) equipment->SetDelegate(&log);
  }
  static suitsim::DeviceOptions options(suitsim::DeviceKind kind) {
    suitsim::DeviceOptions o;
    o.kind = kind;
    for (int id = 1; id <= 17; ++id) o.sensorIds.push_back(static_cast<std::uint8_t>(id));
    return o;
  }
  std::vector<std::string> heard() const {
    std::vector<std::string> names;
    for (const suitsim::HostCommand& c : device.status().commands) names.push_back(c.name);
    return names;
  }
  bool heard(const std::string& name) const {
    for (const std::string& n : heard())
      if (n == name) return true;
    return false;
  }

  suitsim::Device device;
  ResultLog log;
  std::unique_ptr<TestEquipment> equipment;
};

// A command the helper surely sends, the reply to which is awaited: whatever the command under
// test sent was sent before it, since the I/O thread runs its tasks in order.
struct Marker {
  std::function<bool(BaseHelper*)> send;
  std::uint32_t require;
  std::string name;
};

Marker markerOf(suitsim::DeviceKind kind) {
  if (kind == suitsim::DeviceKind::Drivara) {
    return {[](BaseHelper* h) {
              return static_cast<tlcore::comm::DrivaraHelper*>(h)->StopTransmission();
            },
            3, "stop"};
  }
  return {[](BaseHelper* h) { return static_cast<tlcore::comm::LegacyHelper*>(h)->Connect(); }, 1,
          "sensor-query"};
}

TEST(ActorDeviceCommands, PowerModesReachEachFamilyAsItsOwnCommand) {
  const struct {
    suitsim::DeviceKind kind;
    int deviceType;
    int mode;
    const char* heard;  // null: nothing is sent
  } cases[] = {
      {suitsim::DeviceKind::Drivara, kDrivaraType, 1, "power-off"},
      {suitsim::DeviceKind::Drivara, kDrivaraType, 2, "sleep"},
      {suitsim::DeviceKind::Drivara, kDrivaraType, 0, nullptr},
      {suitsim::DeviceKind::Drivara, kDrivaraType, 3, nullptr},
      {suitsim::DeviceKind::Legacy, kLegacyType, 1, "power-off"},
      {suitsim::DeviceKind::Legacy, kLegacyType, 2, "sleep"},
      {suitsim::DeviceKind::Legacy, kLegacyType, 0, nullptr},
      {suitsim::DeviceKind::Legacy, kLegacyType, -1, nullptr},
      // A device type that is not the helper's family: nothing goes out.
      {suitsim::DeviceKind::Drivara, kLegacyType, 1, nullptr},
      {suitsim::DeviceKind::Legacy, kDrivaraType, 2, nullptr},
  };
  for (const auto& c : cases) {
    const std::string label =
        "type " + std::to_string(c.deviceType) + " mode " + std::to_string(c.mode);
    Session s(c.kind);
    ASSERT_TRUE(s.equipment) << label;
    const std::size_t before = s.heard().size();
    sendDevicePowerCommand(s.equipment->GetHelper(), c.deviceType, c.mode);
    if (c.heard != nullptr) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return s.heard(c.heard); }, 30000)) << label;
      continue;
    }
    const Marker marker = markerOf(c.kind);
    ASSERT_TRUE(marker.send(s.equipment->GetHelper())) << label;
    ASSERT_TRUE(s.log.WaitFor(marker.require)) << label;
    const std::vector<std::string> heard = s.heard();
    ASSERT_GT(heard.size(), before) << label;
    EXPECT_EQ(heard[before], marker.name) << label << ": the marker came first";
  }
}

TEST(ActorDeviceCommands, ReconnectingConnectsTheDeviceAgain) {
  const struct {
    suitsim::DeviceKind kind;
    int deviceType;
    const char* heard;
  } cases[] = {{suitsim::DeviceKind::Drivara, kDrivaraType, "lts-connect"},
               {suitsim::DeviceKind::Legacy, kLegacyType, "sensor-query"}};
  for (const auto& c : cases) {
    Session s(c.kind);
    ASSERT_TRUE(s.equipment);
    reconnectDevice(s.equipment->GetHelper(), c.deviceType, 2);
    ASSERT_TRUE(s.log.WaitFor(1)) << c.heard << ": the connect result arrives";
    EXPECT_TRUE(s.heard(c.heard)) << c.heard;
    // Zeroing is a hub's command only: these zero in the solver instead.
    EXPECT_FALSE(zeroOutDevice(s.equipment->GetHelper(), c.deviceType)) << c.heard;
  }
}

TEST(ActorDeviceCommands, ATamberHubStopsReconnectsWithTheGyroTypeAndZeroes) {
  bridgetest::FakeTamberHelper hub;
  for (int mode : {1, 2, 5}) sendDevicePowerCommand(&hub, kTamberType, mode);
  EXPECT_EQ(hub.stopTransmissions, 0) << "power-off and sleep are not the hub's";
  EXPECT_TRUE(hub.commands.empty());
  sendDevicePowerCommand(&hub, kTamberType, 0);
  EXPECT_EQ(hub.stopTransmissions, 1);

  reconnectDevice(&hub, kTamberType, 2);
  reconnectDevice(&hub, kTamberType, 7);
  EXPECT_TRUE(zeroOutDevice(&hub, kTamberType));
  // The hub's helper named with another type gets nothing.
  sendDevicePowerCommand(&hub, kDrivaraType, 0);
  reconnectDevice(&hub, kLegacyType, 2);
  EXPECT_FALSE(zeroOutDevice(&hub, kDrivaraType));
  sendDevicePowerCommand(nullptr, kTamberType, 0);
  reconnectDevice(nullptr, kTamberType, 2);
  EXPECT_FALSE(zeroOutDevice(nullptr, kTamberType));

  EXPECT_EQ(hub.commands, (std::vector<std::string>{"connect 2", "connect 7", "zero-out"}));
  EXPECT_EQ(hub.stopTransmissions, 1);
}

}  // namespace
