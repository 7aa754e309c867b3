// The device bridge on simulated Drivara hubs streaming into the real library: actors come and go
// on one hub while the other streams, a listener of the actors manager reads every bridge's
// actors meanwhile, and a hub unplugged mid-stream takes its actors and extension along; a hub
// with its spare, whose time the test moves, makes five pushes of all its sensors for every four
// instants it sends.
#include <gtest/gtest.h>

#include <QVector>
#include <vector>

#include "bridge_rig.h"
#include "discovery_support.h"
#include "kmcp/frame.h"
#include "suitsim/device/device_clock.h"
#include "tlcore/comm/equipment/drivara_helper.h"
#include "tlcore/comm/manager/equipments_manager.h"

namespace {

using namespace discoverytest;
using bridgetest::BridgeRig;
using bridgetest::RawReports;
using equipmenttest::FrameLog;
using equipmenttest::waitFor;
using tlcore::DeviceActor;
using tlcore::EquipmentExt;
using tlcore::comm::DrivaraHelper;
using tlcore::comm::EquipmentsManager;

constexpr std::uint32_t kConnect = 1, kStopTransmission = 3;

class Arrivals : public tlcore::EquipmentsManagerExt::IEquipmentsDelegate {
 public:
  void OnNewEquipment(EquipmentExt* ext) override { added.push_back(ext); }
  void OnEquipmentLost(EquipmentExt* ext) override {
    lost.push_back(ext);
    actorsAtLoss = ext->GetDeviceActors().size();
  }
  std::vector<EquipmentExt*> added;
  std::vector<EquipmentExt*> lost;
  int actorsAtLoss = -1;
};

// Reads every bridge's actors while an actor is added or removed, as the actor lists do.
class Peeker : public bridgetest::ts::ActorsManager::IDelegate {
 public:
  Peeker(bridgetest::ts::ActorsManager& actors, const std::vector<EquipmentExt*>& extensions)
      : actors_(actors), extensions_(extensions) {
    actors_.AddDelegate(this);
  }
  ~Peeker() override { actors_.RemoveDelegate(this); }
  void OnActorAdded(bridgetest::ts::Actor*, bridgetest::ts::ActorsManager*) override { Peek(); }
  void OnActorRemoving(bridgetest::ts::Actor*, bridgetest::ts::ActorsManager*) override { Peek(); }
  int peeks = 0;

 private:
  void Peek() {
    for (EquipmentExt* ext : extensions_) peeks += ext->GetDeviceActors().size() >= 0 ? 1 : 0;
  }
  bridgetest::ts::ActorsManager& actors_;
  const std::vector<EquipmentExt*>& extensions_;
};

// Counts the results an extension passes on, per require code.
class Results : public EquipmentExt::IDelegate {
 public:
  void OnRequireResult(const tlcore::comm::RequireResult* r, EquipmentExt*) override {
    if (r->Type() == 1) {
      ++counts[r->require];
      last[r->require] = r->result;
    }
  }
  std::map<std::uint32_t, int> counts;
  std::map<std::uint32_t, std::uint32_t> last;
};

DrivaraHelper* HelperOf(EquipmentExt* ext) {
  return static_cast<DrivaraHelper*>(ext->GetEquipment()->GetHelper());
}

TEST(DeviceBridgeOnHubs, ActorsComeAndGoWhileAnotherHubStreamsAndAnUnpluggedHubLeavesClean) {
  auto hubA = simulate(deviceOptions(suitsim::DeviceKind::Drivara));
  auto hubB = simulate(deviceOptions(suitsim::DeviceKind::Drivara));
  PortList ports{portOf(*hubA), portOf(*hubB)};
  EquipmentsManager manager([&] { return ports; });
  {
    BridgeRig bridge(&manager);
    RawReports reports;
    Arrivals arrivals;
    bridge.holder.SetDelegate(&arrivals);
    ASSERT_TRUE(manager.Initialize(EquipmentsManager::kStartupMode));
    QVector<EquipmentExt*> listed;
    bridge.holder.GetEquipments(listed);
    ASSERT_TRUE(waitFor([&] { return arrivals.added.size() == 2; }));
    Peeker peeker(bridge.Actors(), arrivals.added);

    // Probes finish in any order: each hub is known by its port.
    const bool firstIsA = arrivals.added[0]->GetEquipment()->GetPortName() == hubA->path();
    EquipmentExt* a = arrivals.added[firstIsA ? 0 : 1];
    EquipmentExt* b = arrivals.added[firstIsA ? 1 : 0];
    Results resultsA, resultsB;
    a->SetDelegate(&resultsA);
    b->SetDelegate(&resultsB);

    ASSERT_TRUE(HelperOf(b)->LtsConnect());
    ASSERT_TRUE(waitFor([&] { return resultsB.counts[kConnect] == 1; }));
    ASSERT_EQ(resultsB.last[kConnect], 0u);
    ASSERT_EQ(b->GetDeviceActors().size(), 1);
    int seen = reports.Total();
    ASSERT_TRUE(waitFor([&] { return reports.Total() > seen + 100; }));

    // A's actor is added and removed twice while B's frames are pushed.
    for (int round = 1; round <= 2; ++round) {
      ASSERT_TRUE(HelperOf(a)->LtsConnect());
      ASSERT_TRUE(waitFor([&] { return resultsA.counts[kConnect] == round; }));
      ASSERT_EQ(a->GetDeviceActors().size(), 1);
      EXPECT_EQ(bridge.Actors().GetActorCount(), 2);
      seen = reports.Total();
      ASSERT_TRUE(waitFor([&] { return reports.Total() > seen + 100; }));

      ASSERT_TRUE(HelperOf(a)->StopTransmission());
      ASSERT_TRUE(waitFor([&] { return resultsA.counts[kStopTransmission] == round; }));
      EXPECT_TRUE(a->GetDeviceActors().isEmpty());
      // The frame listener is gone: no frame of A reaches the bridge any more.
      EXPECT_FALSE(a->GetEquipment()->impl->DeliverFrame([](auto*) {}));
      EXPECT_EQ(bridge.Actors().GetActorCount(), 1);
    }
    EXPECT_GT(peeker.peeks, 0);

    // B's actor now sits at avatar 0 and still receives.
    ASSERT_EQ(b->GetDeviceActors().size(), 1);
    EXPECT_EQ(b->GetDeviceActors()[0]->GetAvatarIndex(), 0);
    seen = reports.Total();
    ASSERT_TRUE(waitFor([&] { return reports.Total() > seen + 100; }));

    // B is unplugged mid-stream: its port closes and leaves the list.
    hubB.reset();
    ports = {portOf(*hubA)};
    manager.GetSerialportManager()->Notification()->Poll();
    ASSERT_EQ(arrivals.lost, std::vector<EquipmentExt*>{b});
    EXPECT_EQ(arrivals.actorsAtLoss, 1);
    EXPECT_EQ(bridge.Actors().GetActorCount(), 0);
    EXPECT_EQ(bridge.Core().GetRunningMode(), bridgetest::ts::CoreSolver::kNoSource);
    listed.clear();
    bridge.holder.GetEquipments(listed);
    EXPECT_EQ(listed, QVector<EquipmentExt*>{a});
  }
  manager.Release();
}

TEST(DeviceBridgeOnHubs, AHubWithItsSpareMakesFivePushesOfAllItsSensorsForEveryFourInstants) {
  auto clock = std::make_shared<suitsim::ManualDeviceClock>();
  suitsim::DeviceOptions options = deviceOptions(suitsim::DeviceKind::Drivara);
  options.spare = true;
  suitsim::Device hub(options, devicetest::ShortRecording(), suitsim::openPseudoTerminal(), clock);
  PortList ports{portOf(hub)};
  EquipmentsManager manager([&] { return ports; });
  {
    BridgeRig bridge(&manager);
    Arrivals arrivals;
    bridge.holder.SetDelegate(&arrivals);
    ASSERT_TRUE(manager.Initialize(EquipmentsManager::kStartupMode));
    QVector<EquipmentExt*> listed;
    bridge.holder.GetEquipments(listed);
    ASSERT_TRUE(waitFor([&] { return arrivals.added.size() == 1; }));
    EquipmentExt* ext = arrivals.added[0];
    Results results;
    ext->SetDelegate(&results);
    ASSERT_TRUE(HelperOf(ext)->LtsConnect());
    ASSERT_TRUE(waitFor([&] { return results.counts[kConnect] == 1; }));
    ASSERT_EQ(results.last[kConnect], 0u);
    ASSERT_EQ(ext->GetDeviceActors().size(), 1);
    EXPECT_EQ(bridge.Solver().GetDataAcquisitionFrequency(ext->GetDeviceActors()[0]), 120);

    // The hub's time stands still: 480 instants are all it sends, instant k due at k / 48 s.
    const std::uint64_t instants = hub.status().instantsSent;
    const std::uint64_t pushes = ext->GetPushCount();
    std::uint64_t target = instants + 480;
    clock->set((static_cast<double>(target) - 0.5) / 48.0);
    ASSERT_TRUE(
        hub.waitFor([&](const suitsim::DeviceStatus& s) { return s.instantsSent >= target; }, 30));
    EXPECT_EQ(hub.status().instantsSent, target);
    ASSERT_TRUE(waitFor([&] { return ext->GetPushCount() - pushes >= 598; }));
    EXPECT_NEAR(static_cast<double>(ext->GetPushCount() - pushes), 600.0, 2.0);

    // What the device layer hands the bridge: every sensor's frame in each step, the spare as 163.
    FrameLog steps;
    ext->GetEquipment()->SetAsyncDelegate(&steps);
    target += 8;
    clock->set((static_cast<double>(target) - 0.5) / 48.0);
    ASSERT_TRUE(waitFor([&] { return steps.Count() >= 9; }));
    ext->GetEquipment()->SetAsyncDelegate(nullptr);
    for (const equipmenttest::Bytes& step : steps.Strings()) {
      ASSERT_EQ(step.size(), 18u * 37u);
      EXPECT_EQ(step[17 * 37 + kmcp::kSourceOffset], 163);
    }
  }
  manager.Release();
}

}  // namespace
