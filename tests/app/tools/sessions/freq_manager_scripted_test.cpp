// The radio-channel manager on a scripted hub: what a channel index sends, a sensors' request
// refused at once, and what the switch writes to the debug log.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "debug_log.h"
#include "scripted_equipment.h"
#include "tlcore/comm/discovery/port_watcher.h"
#include "tools/freq_manager.h"

namespace {

using namespace toolstest;

class ScriptedFreqManager : public FreqManager {
 public:
  ScriptedFreqManager(tlcore::comm::EquipmentsManager* manager, Equipment* equipment,
                      tlcore::EquipmentsManagerExt* holder)
      : FreqManager(nullptr, manager, holder) {
    UseEquipment(equipment);
    connect(this, &EquipmentOperator::SigAbort, [this](const QString& text) { aborts << text; });
  }
  QStringList aborts;
};

struct ManagerRig;
bool serve(ManagerRig& rig, std::size_t from, const std::function<bool()>& done);

// A manager on a scripted hub at `hub` MHz whose online sensors are the helper's sensor ids.
struct ManagerRig {
  ManagerRig() : manager([] { return tlcore::comm::internal::PortList(); }) {}
  ~ManagerRig() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  ScriptedDrivaraHelper& helper() { return *equipment.scripted; }
  // A connect, or a switch to the channel, served until its report.
  bool Connect(std::vector<std::uint8_t> online) {
    helper().sensorIds = std::move(online);
    const int before = connected.size();
    const std::size_t from = helper().calls.size();
    freq.ConnectDevice();
    return serve(*this, from, [&] { return connected.size() > before; });
  }
  bool Switch(int channel, std::vector<std::uint8_t> online) {
    helper().sensorIds = std::move(online);
    const int before = switched.size();
    const std::size_t from = helper().calls.size();
    freq.SwitchFreqChannel(channel);
    return serve(*this, from, [&] { return switched.size() > before; });
  }

  ScriptedEquipment equipment;
  tlcore::comm::EquipmentsManager manager;
  tlcore::EquipmentsManagerExt holder;
  ScriptedFreqManager freq{&manager, &equipment, &holder};
  QSignalSpy connected{&freq, &FreqManager::SigDidConnected};
  QSignalSpy switched{&freq, &FreqManager::SigDidFreqSwitched};
  std::uint32_t hub = 2401;
};

// Answers the manager's operations from the helper's call `from` on as a hub that lists the
// helper's sensor ids as online, until `done` holds.
bool serve(ManagerRig& rig, std::size_t from, const std::function<bool()>& done) {
  std::uint32_t& hubMegahertz = rig.hub;
  std::size_t answered = from;
  while (!done()) {
    if (!QTest::qWaitFor([&] { return done() || rig.helper().calls.size() > answered; }, 30000))
      return false;
    if (done()) break;
    const std::string call = rig.helper().calls[answered++];
    if (call == "ConfigAllSensorsCommunicationFrequency") {
      rig.equipment.Deliver(result(60, 0));
    } else if (call == "SwitchHubCommunicationFrequency") {
      hubMegahertz = rig.helper().hubSwitches.back().frequency;
      rig.equipment.Deliver(result<tlcore::comm::SensorsInfoResult>(59, 0));
    } else if (call == "QueryHubCommunicationFrequency") {
      rig.equipment.Deliver(hubFrequency(hubMegahertz));
    } else if (call == "LtsConnect") {
      rig.equipment.Deliver(result(1, 0));
    } else if (call == "Sleep") {
      rig.equipment.Deliver(result(15, 0));
    }
  }
  return true;
}

TEST(FreqManagerScripted, AChannelIndexSendsItsTablesFrequency) {
  const struct {
    int index;
    std::uint32_t frequency;
    int shownAs;
  } cases[] = {{0, 2482, 0}, {1, 2401, 1}, {2, 2449, 2}, {4, 2482, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    ManagerRig rig;
    ASSERT_TRUE(rig.Switch(c.index, {1, 2}));
    const QSignalSpy& switched = rig.switched;
    EXPECT_EQ(rig.helper().sensorSwitches, std::vector<std::uint32_t>{c.frequency});
    ASSERT_EQ(rig.helper().hubSwitches.size(), 1u);
    EXPECT_EQ(rig.helper().hubSwitches[0].frequency, c.frequency);
    EXPECT_EQ(rig.helper().hubSwitches[0].address, 0xB0);
    EXPECT_EQ(switched[0][0].value<QVector<int>>(), QVector<int>({0, 1}));
    EXPECT_EQ(switched[0][1].toInt(), c.shownAs);
    EXPECT_EQ(rig.helper().calls,
              std::vector<std::string>({"ConfigAllSensorsCommunicationFrequency",
                                        "SwitchHubCommunicationFrequency",
                                        "QueryHubCommunicationFrequency", "LtsConnect", "Sleep"}));
    EXPECT_TRUE(rig.freq.aborts.isEmpty());
  }
}

TEST(FreqManagerScripted, ARefusedSensorsRequestEndsTheSwitchBeforeTheHubIsAsked) {
  ManagerRig rig;
  rig.helper().refused = {"ConfigAllSensorsCommunicationFrequency"};
  rig.freq.SwitchFreqChannel(2);
  EXPECT_EQ(rig.freq.aborts, QStringList{"Can not configure communication frequency channel"});
  EXPECT_EQ(rig.helper().calls, std::vector<std::string>{"ConfigAllSensorsCommunicationFrequency"});
}

TEST(FreqManagerScripted, ASwitchLogsTheSensorsOnAirAndThoseMissing) {
  ManagerRig rig;
  ASSERT_TRUE(rig.Connect({1, 2, 3}));
  EXPECT_EQ(rig.connected[0][0].value<QVector<int>>(), QVector<int>({0, 1, 2}));
  EXPECT_EQ(rig.connected[0][1].toInt(), 1);

  DebugLog log;
  ASSERT_TRUE(rig.Switch(2, {1, 3, 2}));
  const QSignalSpy& switched = rig.switched;
  EXPECT_EQ(log.Starting("current online sensors: "),
            QStringList{"current online sensors: QVector(1, 3, 2)"});
  EXPECT_EQ(log.Starting("failed sensors: "), QStringList{"failed sensors: QVector()"});
  // The joints in the order the device layer lists the sensors.
  EXPECT_EQ(switched[0][0].value<QVector<int>>(), QVector<int>({0, 2, 1}));
}

TEST(FreqManagerScripted, OnlyAConnectRefillsTheRecoveries) {
  ManagerRig rig;
  ASSERT_TRUE(rig.Connect({1, 2, 3}));

  // Sensor 3 never comes back: three recoveries, each taking the hub back to 2401.
  DebugLog log;
  ASSERT_TRUE(rig.Switch(2, {1, 2}));
  const QSignalSpy& switched = rig.switched;
  std::vector<std::uint32_t> hubSwitches;
  for (const auto& sent : rig.helper().hubSwitches) hubSwitches.push_back(sent.frequency);
  EXPECT_EQ(hubSwitches, std::vector<std::uint32_t>({2449, 2401, 2449, 2401, 2449, 2401, 2449}));
  QStringList fourTimesMissing;
  for (int time = 0; time < 4; ++time) fourTimesMissing << "failed sensors: QVector(3)";
  EXPECT_EQ(log.Starting("failed sensors: "), fourTimesMissing);
  EXPECT_EQ(switched[0][0].value<QVector<int>>(), QVector<int>({0, 1}));

  // A second switch compares against the same connect and has no recovery left.
  ASSERT_TRUE(rig.Switch(0, {1, 2}));
  EXPECT_EQ(rig.helper().hubSwitches.size(), 8u);
  EXPECT_EQ(log.Starting("failed sensors: ").size(), 5);

  // A new connect knows only sensors 1 and 2.
  ASSERT_TRUE(rig.Connect({1, 2}));
  ASSERT_TRUE(rig.Switch(1, {1, 2}));
  EXPECT_EQ(rig.helper().hubSwitches.size(), 9u);
  EXPECT_EQ(log.Starting("failed sensors: ").last(), "failed sensors: QVector()");
  EXPECT_TRUE(rig.freq.aborts.isEmpty());
}

}  // namespace
