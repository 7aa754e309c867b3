// The Drivara helper behind an equipment, on the suit simulator's hub over a pseudo-terminal:
// connecting and collecting, the resampled stream at 120 steps a second, queries, sensor
// commands, compass samples, receiving rates, and releasing while the hub is busy or held.
#include <gtest/gtest.h>

#include <algorithm>

#include "equipment_support.h"
#include "host_link.h"
#include "suitsim/device/device.h"
#include "tlcore/comm/equipment/serialport_helpers.h"
#include "tlcore/comm/serial/serial_port_device.h"

namespace {

using namespace equipmenttest;
using tlcore::comm::DrivaraHelper;
using tlcore::comm::internal::SerialPortDescription;
using tlcore::comm::internal::SerialportDrivaraHelperImpl;

SerialPortDescription portOf(const suitsim::Device& device) {
  return SerialPortDescription::FromName(QString::fromStdString(device.path()));
}

// The simulated hub answers every command: on a busy machine its answer may come late, and its
// stream may stall, so the helper waits for answers twenty times its bounds and collects the
// sensors twice as long, whatever the machine's load.
constexpr tlcore::comm::internal::WaitStretch kPatient{20, 2};

std::unique_ptr<TestEquipment> hubOn(const SerialPortDescription& port) {
  auto equipment = std::make_unique<TestEquipment>(
      tlcore::comm::kDrivaraFamily, [port](EquipmentImpl* impl) -> BaseHelper* {
        auto* helper = new SerialportDrivaraHelperImpl(port);
        helper->SetWaitStretch(kPatient);
        helper->Initialize(impl);
        return helper;
      });
  return equipment->Initialize() ? std::move(equipment) : nullptr;
}

suitsim::DeviceOptions drivaraHub(Bytes sensorIds = {}) {
  suitsim::DeviceOptions options;
  options.kind = suitsim::DeviceKind::Drivara;
  options.sensorIds = std::move(sensorIds);
  options.serial = 42;
  options.loop = true;
  return options;
}

DrivaraHelper* helperOf(TestEquipment& equipment) {
  return static_cast<DrivaraHelper*>(equipment.GetHelper());
}

// A simulated hub and the equipment on its port, with listeners of the results and frames that
// outlive the equipment (its I/O thread delivers frames until it is released).
struct Session {
  explicit Session(
      const suitsim::DeviceOptions& options,
      std::shared_ptr<suitsim::DeviceClock> clock = std::make_shared<suitsim::SteadyDeviceClock>())
      : hub(options, devicetest::ShortRecording(), suitsim::openPseudoTerminal(), clock),
        equipment(hubOn(portOf(hub))) {
    if (equipment) equipment->SetDelegate(&log);
  }
  DrivaraHelper* helper() const { return helperOf(*equipment); }

  suitsim::Device hub;
  ResultLog log;
  FrameLog frames;
  std::unique_ptr<TestEquipment> equipment;
};

bool has(const std::vector<suitsim::HostCommand>& commands, const std::string& name) {
  return std::any_of(commands.begin(), commands.end(),
                     [&](const suitsim::HostCommand& c) { return c.name == name; });
}
bool received(const suitsim::Device& device, const std::string& name) {
  return has(device.status().commands, name);
}

TEST(DrivaraHelperOnTheSimulator, ConnectsCollectsQueriesAndAddressesSensors) {
  Session s(drivaraHub());
  ASSERT_TRUE(s.equipment);
  auto& equipment = s.equipment;
  auto& log = s.log;
  DrivaraHelper* helper = s.helper();
  EXPECT_EQ(equipment->GetDataFrequency(), 120);
  EXPECT_EQ(equipment->GetActorCount(), 1);
  EXPECT_EQ(helper->GetHubSerialNumber(), "");

  ASSERT_TRUE(helper->LtsConnect());
  ASSERT_TRUE(log.WaitFor(1));
  EXPECT_EQ(log.Find(1)->result, 0u);
  Bytes suit;
  for (std::uint8_t id = 1; id <= 17; ++id) suit.push_back(id);
  EXPECT_EQ(equipment->GetSensorIds(), suit);

  ASSERT_TRUE(helper->QueryHubPid());
  ASSERT_TRUE(log.WaitFor(5));
  EXPECT_EQ(log.Find(5)->type, 0);
  EXPECT_EQ(log.Find(5)->pid, "KCH01000042");
  EXPECT_EQ(helper->GetHubSerialNumber(), "KCH01000042");

  ASSERT_TRUE(helper->QueryHubCommunicationFrequency());
  ASSERT_TRUE(log.WaitFor(58));
  EXPECT_EQ(log.Find(58)->type, 12);
  EXPECT_EQ(helper->GetHubCommunicationFrequency(), 2440u);

  // The mode and the command 75 frames reach the hub as the row's fixed bytes, which it takes
  // for something else: whatever it answers, the reports name the sensor as sent.
  ASSERT_TRUE(helper->SetSensorMode0(163));
  ASSERT_TRUE(helper->Command75(2, 5));
  ASSERT_TRUE(log.WaitFor(36));
  ASSERT_TRUE(log.WaitFor(81));
  EXPECT_EQ(log.Find(36)->type, 10);
  EXPECT_EQ(log.Find(36)->sensorId, 18);
  EXPECT_EQ(log.Find(81)->type, 10);
  EXPECT_EQ(log.Find(81)->sensorId, 5);
}

// A hub whose time stands still until the test moves it, so the frames streamed are counted
// exactly: 480 instants after the collection become about 600 steps of 17 frames.
TEST(DrivaraHelperOnTheSimulator, StreamsResampledStepsAt120ASecond) {
  auto clock = std::make_shared<suitsim::ManualDeviceClock>();
  Session s(drivaraHub(), clock);
  ASSERT_TRUE(s.equipment);
  auto& equipment = s.equipment;
  auto& log = s.log;
  auto& hub = s.hub;
  FrameLog& frames = s.frames;
  equipment->SetAsyncDelegate(&frames);
  ASSERT_TRUE(helperOf(*equipment)->LtsConnect());
  ASSERT_TRUE(log.WaitFor(1));
  EXPECT_EQ(log.Find(1)->result, 0u);

  const std::uint64_t before = hub.status().instantsSent;
  const std::uint64_t target = before + 480;
  // Instant k falls due at k / 48 s.
  clock->set((static_cast<double>(target) - 0.5) / 48.0);
  ASSERT_TRUE(
      hub.waitFor([&](const suitsim::DeviceStatus& s) { return s.instantsSent >= target; }, 30));
  EXPECT_EQ(hub.status().instantsSent, target);
  ASSERT_TRUE(waitFor([&] { return frames.Count() >= 598; }));
  equipment->Release();

  const std::vector<Bytes> steps = frames.Strings();
  EXPECT_LE(steps.size(), 602u);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    ASSERT_EQ(steps[i].size(), 629u) << i;
    for (std::size_t f = 0; f < 17; ++f) {
      EXPECT_EQ(steps[i][f * 37 + 2], steps[i][2]) << i;
    }
    if (i > 0) {
      EXPECT_EQ(steps[i][2], static_cast<std::uint8_t>(steps[i - 1][2] + 1)) << i;
    }
  }
}

class CompassLog : public DrivaraHelper::IAsyncCompassDataDelegate {
 public:
  void OnCompassData(std::uint8_t sensorId, std::uint16_t, std::uint16_t, std::uint16_t) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ids_.push_back(sensorId);
  }
  Bytes Ids() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ids_;
  }

 private:
  mutable std::mutex mutex_;  // guards ids_
  Bytes ids_;
};

TEST(DrivaraHelperOnTheSimulator, TheSpareShowsAs163InCompassSamplesAndRates) {
  Session s(drivaraHub({1, 18}));
  ASSERT_TRUE(s.equipment);
  auto& equipment = s.equipment;
  auto& log = s.log;
  FrameLog& frames = s.frames;
  equipment->SetAsyncDelegate(&frames);
  DrivaraHelper* helper = s.helper();
  ASSERT_TRUE(helper->LtsConnect());
  ASSERT_TRUE(log.WaitFor(1));
  EXPECT_EQ(equipment->GetSensorIds(), Bytes({1, 163}));
  ASSERT_TRUE(waitFor([&] { return frames.Count() >= 20; }));
  float rates[255];
  equipment->GetReceivingRates(rates, 1, 254);
  EXPECT_GT(rates[162], 0.0f);
  EXPECT_EQ(rates[17], 0.0f);
  EXPECT_GT(rates[0], 0.0f);

  CompassLog compass;
  ASSERT_TRUE(helper->StartCompassDataCollection(&compass));
  ASSERT_TRUE(log.WaitFor(27));
  EXPECT_EQ(log.Find(27)->result, 0u);
  ASSERT_TRUE(waitFor([&] {
    const Bytes ids = compass.Ids();
    return std::count(ids.begin(), ids.end(), 163) > 0;
  }));
  equipment->Release();  // the I/O thread calls the compass log until then
  const Bytes ids = compass.Ids();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 18), 0);
}

TEST(DrivaraHelperOnTheSimulator, ReleaseDuringTheCollectionWaitsForItAndTheRunAtStopCommands) {
  Session s(drivaraHub());
  ASSERT_TRUE(s.equipment);
  auto& equipment = s.equipment;
  auto& log = s.log;
  auto& hub = s.hub;
  DrivaraHelper* helper = s.helper();
  ASSERT_TRUE(helper->LtsConnect());
  ASSERT_TRUE(hub.waitFor(
      [](const suitsim::DeviceStatus& st) { return has(st.commands, "lts-connect"); }, 30));
  ASSERT_TRUE(helper->Sleep());
  ASSERT_TRUE(helper->PowerOff());
  equipment->Release();  // the collection is under way
  EXPECT_TRUE(received(hub, "sleep"));
  EXPECT_TRUE(received(hub, "power-off"));
  ASSERT_TRUE(waitFor([&] { return log.results.size() >= 3; }));
  EXPECT_EQ(log.results[0].require, 1u);
  EXPECT_EQ(log.results[0].result, 0u);
  EXPECT_EQ(log.results[1].require, 15u);
  EXPECT_EQ(log.results[2].require, 16u);
}

TEST(DrivaraHelperOnTheSimulator, APortHeldOpenEndsTheThreadAtOnce) {
  suitsim::Device hub(drivaraHub(), devicetest::ShortRecording(), suitsim::openPseudoTerminal());
  tlcore::comm::internal::SerialPortDevice holder;
  ASSERT_TRUE(holder.Open(portOf(hub)));
  auto equipment = hubOn(portOf(hub));
  ASSERT_TRUE(equipment);
  auto* core = dynamic_cast<tlcore::comm::internal::HelperImplCore*>(equipment->GetHelper());
  ASSERT_TRUE(waitFor([&] { return core->IsStopRequested(); }));
  EXPECT_FALSE(helperOf(*equipment)->LtsConnect());
  equipment->Release();
  EXPECT_TRUE(hub.status().commands.empty());
  holder.Close();
}

}  // namespace
