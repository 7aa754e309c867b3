// The device bridge over the real library with equipment the tests stand in for: which actors a
// result creates, how frames are routed to them, what stops them, and what a recording that
// opens does to them.
#include <gtest/gtest.h>

#include <QVector>
#include <cmath>
#include <string>
#include <vector>

#include "bridge_rig.h"
#include "tlcore/comm/manager/equipments_manager.h"

namespace {

using namespace bridgetest;
using tlcore::DeviceActor;
using tlcore::EquipmentExt;
using tlcore::comm::kDrivaraFamily;
using tlcore::comm::kLegacyFamily;
using tlcore::comm::kTamberFamily;

// Values for the `require` field of a reported result. The same code can act differently by
// family: StartOf starts a legacy suit with kStartStream and the other families with kConnect.
constexpr std::uint32_t kConnect = 1, kStopTransmission = 3, kSleep = 15, kPowerOff = 16,
                        kStartStream = 45;

// Both ends are included, so Ids(1, 17) gives 17 ids, and `first` above `last` gives an empty
// list. The counter is an int, so a `last` of 255 still ends the loop.
std::vector<std::uint8_t> Ids(int first, int last) {
  std::vector<std::uint8_t> ids;
  for (int id = first; id <= last; ++id) ids.push_back(static_cast<std::uint8_t>(id));
  return ids;
}
std::vector<int> IntIds(int first, int last) {
  std::vector<int> ids;
  for (int id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

// The result that starts a family's stream.
std::uint32_t StartOf(int family) { return family == kLegacyFamily ? kStartStream : kConnect; }

// Logs every result the extension passes on.
class ResultLog : public EquipmentExt::IDelegate {
 public:
  // The three lists grow together, so index i describes one result in all of them. Type and code
  // are copied out because FakeEquipment::Report passes a pointer to a local that is gone once it
  // returns.
  void OnRequireResult(const tlcore::comm::RequireResult* r, EquipmentExt* ext) override {
    types.push_back(r->Type());
    codes.push_back(r->require);
    extensions.push_back(ext);
  }
  std::vector<int> types;
  std::vector<std::uint32_t> codes;
  std::vector<EquipmentExt*> extensions;
};

// One row of the routing test. The length of `ranges` is also the expected number of device
// actors, and {0, 0} stands for an actor that was given no range.
struct RoutingCase {
  std::string name;
  int family;
  std::vector<std::uint8_t> sensorIds;
  int actorCount;
  bool avatarZeroTaken;                     // an actor bound to ids 1 to 17 is listed first
  std::vector<std::pair<int, int>> ranges;  // first id and count of each device actor
  std::vector<int> reported;                // the pushed ids that reached an actor binding them
};

// Each row starts the stream, checks the ranges, then pushes many ids and looks at which ones the
// library reported. A frame counts only if its actor binds the sensor, so a wrong route shows up
// as a missing or an extra id.
TEST(DeviceBridge, RoutesEachFrameToTheActorWhoseRangeHoldsItsSensor) {
  const std::vector<RoutingCase> cases = {
      {"legacy, two actors",
       kLegacyFamily,
       Ids(1, 30),
       2,
       false,
       {{1, 17}, {18, 17}},
       IntIds(1, 30)},
      // Frames 1 to 17 would reach the other actor, which binds them, if they were not dropped.
      {"legacy, two actors behind another",
       kLegacyFamily,
       Ids(1, 30),
       2,
       true,
       {{18, 17}, {35, 17}},
       IntIds(18, 30)},
      // No range is set: only the one-actor rule lets frames through.
      {"legacy, one actor", kLegacyFamily, Ids(1, 17), 1, false, {{0, 0}}, IntIds(1, 17)},
      {"Drivara hub", kDrivaraFamily, Ids(1, 17), 1, false, {{0, 0}}, IntIds(1, 17)},
      {"legacy id above 51", kLegacyFamily, Ids(1, 52), 0, false, {}, {}},
  };
  for (const RoutingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The equipment is declared before the bridge and so destroyed after it: the holder releases
    // its extensions while the equipment still exists.
    FakeEquipment equipment(c.family, c.sensorIds, c.actorCount, 48);
    BridgeRig bridge;
    RawReports reports;
    if (c.avatarZeroTaken) {
      // Added before the stream starts, so it is listed ahead of the device actors. That moves
      // their blocks on by 17 ids: the first becomes 18 to 34 and the second 35 to 51.
      ts::Actor* other = bridge.Actors().AddActor(new ts::Actor(ts::Actor::kFileActor), false);
      ASSERT_NE(other, nullptr);
      for (int bone = 0; bone <= 15; ++bone)
        bridge.Solver().BindSensor(bone, static_cast<std::uint8_t>(bone + 1), other);
      // Bone 18 carries sensor 17, as in LegacyMap; with the loop above, the actor now binds ids 1
      // to 17 and would report such frames if they were routed to it.
      bridge.Solver().BindSensor(18, 17, other);
    }
    EquipmentExt* ext = bridge.Ext(equipment);
    ASSERT_NE(ext, nullptr);
    equipment.Report(StartOf(c.family), 0);

    const QVector<DeviceActor*> actors = ext->GetDeviceActors();
    ASSERT_EQ(actors.size(), static_cast<int>(c.ranges.size()));
    for (int i = 0; i < actors.size(); ++i) {
      EXPECT_EQ(actors[i]->GetFirstSensorId(), c.ranges[static_cast<std::size_t>(i)].first);
      EXPECT_EQ(actors[i]->GetSensorCount(), c.ranges[static_cast<std::size_t>(i)].second);
    }
    // Live mode and the frame listener, even with no actor.
    EXPECT_EQ(bridge.Core().GetRunningMode(), ts::CoreSolver::kLive);
    // Ids beyond the expected ones are pushed as well. With two legacy actors, 31 to 34 lie in the
    // second range of 18 to 34, yet they stay unreported because the suit lists ids only up to 30.
    std::vector<int> pushed = IntIds(1, 60);
    pushed.push_back(163);
    pushed.push_back(200);
    for (int id : pushed)
      ASSERT_TRUE(equipment.Deliver(MotionFrame(static_cast<std::uint8_t>(id))));
    // Collected in the order of `pushed`, which is ascending, so the list can be compared directly
    // with the row's expected ids.
    std::vector<int> reported;
    for (int id : pushed)
      if (reports.Count(id) > 0) reported.push_back(id);
    EXPECT_EQ(reported, c.reported);
  }
}

TEST(DeviceBridge, FramesReachTheLibraryWithTheirRatesAndAccelerationsInPlace) {
  FakeEquipment equipment(kDrivaraFamily, Ids(1, 17), 1, 120);
  BridgeRig bridge;
  RawReports reports;
  // Called for its effect: FakeEquipment::Report does nothing while the equipment has no delegate,
  // so the extension has to exist before the connect result is reported.
  bridge.Ext(equipment);
  equipment.Report(kConnect, 0);
  ASSERT_TRUE(equipment.Deliver(MotionFrame(5)));
  // One frame holds two samples and the library reports each of them, hence 2. Last() then returns
  // the second one.
  ASSERT_EQ(reports.Count(5), 2);
  // The frame's second sample: angular rate (101, -200, 300) degrees per second and acceleration
  // (1000, -51, 7) counts; the library scales each axis alike.
  const RawReports::Sample s = reports.Last();
  // The checks below divide by the x values, so these must not be zero. Ratios remove the
  // library's scale: -200 / 101 is about -1.98 for the rates and -51 / 1000 is -0.051 for the
  // accelerations, so swapped fields would fail.
  ASSERT_NE(s.gyro[0], 0.0f);
  ASSERT_NE(s.acceleration[0], 0.0f);
  EXPECT_NEAR(s.gyro[1] / s.gyro[0], -200.0 / 101.0, 0.03);
  EXPECT_NEAR(s.gyro[2] / s.gyro[0], 300.0 / 101.0, 0.03);
  EXPECT_NEAR(s.acceleration[1] / s.acceleration[0], -51.0 / 1000.0, 0.002);
  EXPECT_NEAR(s.acceleration[2] / s.acceleration[0], 7.0 / 1000.0, 0.002);
}

// A repeated start must keep the actor pointers, as callers may hold them, while bindings and rate
// follow what the equipment reports now.
TEST(DeviceBridge, ASecondStartRebindsTheActorsItHasAndAppliesTheNewRate) {
  FakeEquipment equipment(kLegacyFamily, Ids(1, 30), 2, 48);
  BridgeRig bridge;
  EquipmentExt* ext = bridge.Ext(equipment);
  equipment.Report(kStartStream, 0);
  const QVector<DeviceActor*> first = ext->GetDeviceActors();
  ASSERT_EQ(first.size(), 2);
  // A negative index means unbound. Sensor 34 is the last of the second block (18 + 16), and the
  // suit lists only ids 1 to 30 so far.
  EXPECT_LT(bridge.Solver().GetBoneIndexBySensorId(34, first[1]), 0);

  // The suit now reports a third block and another rate: the two actors stay and are rebound.
  equipment.sensorIds = Ids(1, 45);
  // The higher count adds no actor on a second start: the checks below still expect the same two,
  // in the same order.
  equipment.actorCount = 3;
  equipment.frequency = 30;
  equipment.Report(kStartStream, 0);
  EXPECT_EQ(ext->GetDeviceActors(), first);
  EXPECT_EQ(bridge.Actors().GetActorCount(), 2);
  for (DeviceActor* actor : first)
    EXPECT_EQ(bridge.Solver().GetDataAcquisitionFrequency(actor), 30);
  EXPECT_GE(bridge.Solver().GetBoneIndexBySensorId(34, first[1]), 0);
  EXPECT_TRUE(equipment.Deliver(MotionFrame(20)));
}

// `destroys` depends on the family and the code, not on the result: rows with 0 and rows with 5, 7
// or 9 both end the actors.
struct StopCase {
  int family;
  std::uint32_t require;
  std::uint32_t result;
  bool destroys;
};

// The same code differs by family: kStopTransmission leaves a legacy suit's actors in place but
// ends those of the other two, and kSleep leaves only a Tamber hub's.
TEST(DeviceBridge, StopSleepAndPowerOffEndTheActorsAsEachFamilyReportsThem) {
  const std::vector<StopCase> cases = {
      {kLegacyFamily, kSleep, 0, true},
      {kLegacyFamily, kPowerOff, 7, true},
      {kLegacyFamily, kStopTransmission, 0, false},
      {kTamberFamily, kStopTransmission, 5, true},
      {kTamberFamily, kSleep, 0, false},
      {kDrivaraFamily, kStopTransmission, 0, true},
      {kDrivaraFamily, kSleep, 9, true},
      {kDrivaraFamily, kPowerOff, 0, true},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "family " << c.family << ", require " << c.require);
    FakeEquipment equipment(c.family, Ids(1, 3), 1, 96);
    BridgeRig bridge;
    // Matters to the Tamber rows only, since FakeEquipment sets its helper for that family alone;
    // the others take their ids from the constructor.
    equipment.tamber.sensors = {SensorInfo{0, {}, {}, 1}, SensorInfo{0, {}, {}, 2}};
    EquipmentExt* ext = bridge.Ext(equipment);
    ResultLog log;
    ext->SetDelegate(&log);
    equipment.Report(StartOf(c.family), 0);
    ASSERT_EQ(ext->GetDeviceActors().size(), 1);

    equipment.Report(c.require, c.result);
    EXPECT_EQ(ext->GetDeviceActors().isEmpty(), c.destroys);
    EXPECT_EQ(bridge.Actors().GetActorCount(), c.destroys ? 0 : 1);
    // Deliver returns whether a frame listener is attached, so this checks that the listener goes
    // with the actors and stays when they stay.
    EXPECT_EQ(equipment.Deliver(MotionFrame(1)), !c.destroys);
    if (c.destroys) {
      EXPECT_EQ(bridge.Core().GetRunningMode(), ts::CoreSolver::kNoSource);
    }
    // Every result is passed on, with the extension.
    EXPECT_EQ(log.codes, (std::vector<std::uint32_t>{StartOf(c.family), c.require}));
    EXPECT_EQ(log.extensions, (std::vector<EquipmentExt*>{ext, ext}));
  }
}

TEST(DeviceBridge, AFailedConnectOfADrivaraHubCreatesNoActors) {
  FakeEquipment equipment(kDrivaraFamily, Ids(1, 17), 1, 120);
  BridgeRig bridge;
  EquipmentExt* ext = bridge.Ext(equipment);
  equipment.Report(kConnect, 7);
  // For this family the stream starts with kConnect, and that has just failed with 7. A later
  // kStartStream result, failed too, must not create actors either.
  equipment.Report(kStartStream, 0xFFFFFFFF);
  EXPECT_TRUE(ext->GetDeviceActors().isEmpty());
  EXPECT_EQ(bridge.Core().GetRunningMode(), ts::CoreSolver::kNoSource);
  EXPECT_FALSE(equipment.Deliver(MotionFrame(1)));
}

// The hub lists 18 ids, the spare 163 among them, but only 17 bones may end up bound.
TEST(DeviceBridge, AHubWithItsSpareBindsSeventeenBonesInFullBodyAt16g) {
  std::vector<std::uint8_t> ids = Ids(1, 17);
  ids.push_back(163);
  FakeEquipment equipment(kDrivaraFamily, ids, 1, 120);
  BridgeRig bridge;
  EquipmentExt* ext = bridge.Ext(equipment);
  equipment.Report(kConnect, 0);
  const QVector<DeviceActor*> actors = ext->GetDeviceActors();
  ASSERT_EQ(actors.size(), 1);
  DeviceActor* actor = actors[0];

  int bound = 0;
  for (int bone = 0; bone < ts::kStandardBoneCount; ++bone) {
    // Zero or less means that no sensor is bound to the bone.
    if (bridge.Solver().GetSensorId(bone, actor) <= 0) continue;
    ++bound;
    EXPECT_EQ(bridge.Solver().GetSensorAcceleratorType(bone, actor), 16) << "bone " << bone;
  }
  EXPECT_EQ(bound, 17);
  EXPECT_EQ(bridge.Solver().GetSensorCombinationMode(actor), ts::CoreSolver::kFullBody);
  EXPECT_FALSE(actor->IsCandidate());
  EXPECT_EQ(bridge.Solver().GetDataAcquisitionFrequency(actor), 120);
  EXPECT_EQ(CkGetSensorSuitType(), 0);

  EXPECT_EQ(actor->GetDeviceType(), kDrivaraFamily);
  EXPECT_EQ(actor->GetEquipmentExt(), ext);
  // One slot for each id, with id n at index n - 1. The -1 marks slots that the call leaves
  // untouched.
  std::vector<float> rates(255, -1.0f);
  actor->GetSensorReceivingStatus(rates.data());
  EXPECT_EQ(rates[0], 100.0f);
  // FakeEquipment writes 100 + i for the i-th id asked for. Index 0 holding 100 means the request
  // starts at id 1, and 118 at index 18 with index 19 untouched means it covers 19 ids.
  EXPECT_EQ(rates[18], 118.0f);
  EXPECT_EQ(rates[19], -1.0f);
}

// `build` becomes the fourth part of the application version. Without the kVersionReceived flag
// the version counts as unknown, whatever its numbers.
SensorInfo TamberSensor(std::uint8_t id, bool versionKnown, std::uint16_t build) {
  SensorInfo info;
  info.sensorId = id;
  info.flags = versionKnown ? static_cast<std::uint32_t>(SensorInfo::kVersionReceived) : 0u;
  info.version.application = {{1, 0, 0, build}};
  return info;
}

TEST(DeviceBridge, ATamberHubBindsItsSensorsWithTheRangeTheirFirmwareHas) {
  // No ids and a rate of 0 are given here: the sensors to bind come from the helper's records
  // instead.
  FakeEquipment equipment(kTamberFamily, {}, 1, 0);
  BridgeRig bridge;
  equipment.tamber.sensors = {TamberSensor(1, true, 35), TamberSensor(2, true, 36),
                              TamberSensor(3, false, 0)};
  EquipmentExt* ext = bridge.Ext(equipment);
  equipment.Report(kConnect, 0);
  const QVector<DeviceActor*> actors = ext->GetDeviceActors();
  ASSERT_EQ(actors.size(), 1);
  EXPECT_EQ(bridge.Solver().GetSensorId(0, actors[0]), 1);
  // The limit lies between builds 35 and 36: 35 gives 16, 36 gives 8, and a sensor whose version
  // is unknown is bound with 8 as well.
  EXPECT_EQ(bridge.Solver().GetSensorAcceleratorType(0, actors[0]), 16);
  EXPECT_EQ(bridge.Solver().GetSensorAcceleratorType(1, actors[0]), 8);
  EXPECT_EQ(bridge.Solver().GetSensorAcceleratorType(2, actors[0]), 8);
  EXPECT_EQ(CkGetSensorSuitType(), 1);
  EXPECT_EQ(equipment.tamber.stopTransmissions, 0);
}

TEST(DeviceBridge, ATamberHubWithOnlyItsSingleWireUnitIsStoppedAndGetsNoActor) {
  FakeEquipment equipment(kTamberFamily, {}, 1, 0);
  BridgeRig bridge;
  equipment.tamber.sensors = {TamberSensor(161, true, 40)};
  EquipmentExt* ext = bridge.Ext(equipment);
  ResultLog log;
  ext->SetDelegate(&log);
  equipment.Report(kConnect, 0);
  EXPECT_EQ(equipment.tamber.stopTransmissions, 1);
  // The stop yields a result of type 7 with code 0, which arrives before the connect result that
  // led to it. The helper only counts the stop, so that first result does not come from the fake.
  EXPECT_EQ(log.types, (std::vector<int>{7, 1}));
  EXPECT_EQ(log.codes, (std::vector<std::uint32_t>{0, kConnect}));
  EXPECT_TRUE(ext->GetDeviceActors().isEmpty());
  EXPECT_EQ(bridge.Actors().GetActorCount(), 0);
  EXPECT_FALSE(equipment.Deliver(MotionFrame(161)));
}

class LossLog : public tlcore::EquipmentsManagerExt::IEquipmentsDelegate {
 public:
  // The equipment is read during the callback because the extension is destroyed right after it;
  // later the stored extension pointer may only be compared, not followed.
  void OnEquipmentLost(EquipmentExt* ext) override {
    lost.push_back(ext);
    equipments.push_back(ext != nullptr ? ext->GetEquipment() : nullptr);
  }
  std::vector<EquipmentExt*> lost;
  std::vector<tlcore::comm::Equipment*> equipments;
};

TEST(DeviceBridge, ALossOfAnEquipmentWithoutExtensionIsReportedWithOneMadeForIt) {
  FakeEquipment equipment(kDrivaraFamily, Ids(1, 17), 1, 120);
  BridgeRig bridge;
  tlcore::comm::EquipmentsManager manager([] { return tlcore::comm::internal::PortList(); });
  // A second holder, tied to the manager; the one inside BridgeRig was given none and does not see
  // the loss.
  tlcore::EquipmentsManagerExt holder;
  ASSERT_TRUE(holder.Initialize(&manager, &bridge.rig.layer.core, &bridge.rig.layer.actorSolver,
                                &bridge.rig.layer.actors));
  LossLog log;
  EXPECT_EQ(holder.SetDelegate(&log), nullptr);

  manager.GetEquipmentsDelegate()->OnEquipmentLost(&equipment);
  ASSERT_EQ(log.lost.size(), 1u);
  EXPECT_NE(log.lost[0], nullptr);
  EXPECT_EQ(log.equipments[0], &equipment);
  // Destroyed at once: the equipment has no result listener left.
  EXPECT_EQ(equipment.GetDelegate(), nullptr);
  // Released here, while the log is still alive: the log is declared after the holder, so at the
  // end of the scope it would be destroyed first.
  holder.Release();
}

// A recording opened while device actors are listed would sit behind them and lose the avatar
// indices of its file; the device actors go first, and frames reach no actor of the recording.
TEST(DeviceBridge, ARecordingThatOpensEndsTheDeviceActorsFirst) {
  FakeEquipment equipment(kDrivaraFamily, Ids(1, 17), 1, 120);
  BridgeRig bridge;
  // Recorded before the equipment connects. The count of 1 checked below shows that recording
  // leaves no actor of its own listed.
  const std::string path = bridge.rig.Record(1);
  EquipmentExt* ext = bridge.Ext(equipment);
  equipment.Report(kConnect, 0);
  ASSERT_EQ(bridge.Actors().GetActorCount(), 1);

  ASSERT_TRUE(bridge.rig.layer.controller.Open(path, true));
  EXPECT_EQ(bridge.Core().GetRunningMode(), ts::CoreSolver::kRecording);
  EXPECT_TRUE(ext->GetDeviceActors().isEmpty());
  // The count is 1 before and after opening, so the kind and the avatar index are what prove that
  // the actor was replaced.
  ASSERT_EQ(bridge.Actors().GetActorCount(), 1);
  EXPECT_EQ(bridge.Actors().GetActor(0)->GetKind(), ts::Actor::kFileActor);
  EXPECT_EQ(bridge.Actors().GetActor(0)->GetAvatarIndex(), 0);
  EXPECT_FALSE(equipment.Deliver(MotionFrame(1)));
}

}  // namespace
