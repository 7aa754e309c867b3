// The radio-channel manager on the simulated Kinode Pro hub over a pseudo-terminal: finding the
// hub, connecting, switching (with a sensor left behind and brought back), shutting down.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "hub_rig.h"
#include "tools/drivara_sessions.h"
#include "tools/freq_manager.h"

namespace {

using namespace toolstest;

// Lists joints 0 to 16 in rising order, leaving out the one given; the default of -1 matches no
// joint, so the whole suit is returned.
QVector<int> suitJoints(int without = -1) {
  QVector<int> joints;
  for (int joint = 0; joint < 17; ++joint) {
    if (joint != without) joints.append(joint);
  }
  return joints;
}

// A manager working on the rig's first hub.
struct ManagerRig {
  // The steps are chained so that a later one is skipped once an earlier one fails. The outcome is
  // kept in ready because a constructor cannot use ASSERT; tests check it before anything else.
  explicit ManagerRig(suitsim::DeviceOptions hub = kinodeProHub()) : devices({hub}) {
    ready = devices.started && devices.WaitForEquipments(1);
    ready = ready && manager.FindEquipment() && manager.WatchEquipments();
    QObject::connect(&manager, &EquipmentOperator::SigAbort,
                     [this](const QString& text) { aborts << text; });
  }
  // Runs a connect, or a switch to the channel, until its report.
  bool Connect() {
    // Counting from the present size lets the helper be called repeatedly. qWaitFor runs the event
    // loop, which the sessions need to make progress, and false means that no report came within
    // 60 seconds.
    const int before = connected.size();
    manager.ConnectDevice();
    return QTest::qWaitFor([&] { return connected.size() > before; }, 60000);
  }
  bool Switch(int channel) {
    const int before = switched.size();
    manager.SwitchFreqChannel(channel);
    // A switch gets four times as long as a connect, as it may include several recoveries and ends
    // with a connect of its own.
    return QTest::qWaitFor([&] { return switched.size() > before; }, 240000);
  }
  // The hub's frequency, read by a session of the test's own.
  std::uint32_t HubFrequency() {
    drivara::QueryFreqSession query(manager.GetEquipment(), devices.manager.get());
    bool done = false;
    QObject::connect(&query, &AbstractSession::SigSessionDone, [&] { done = true; });
    query.Begin();
    // A timeout gives 0, which matches none of the expected frequencies.
    return QTest::qWaitFor([&] { return done; }, 30000) ? query.GetFrequency() : 0;
  }

  // The rig comes before the manager, which takes its pointers, and the manager before the spies.
  // Destruction runs the other way, so the devices go last.
  DeviceRig devices;
  FreqManager manager{nullptr, devices.manager.get(), &devices.holder};
  QSignalSpy connected{&manager, &FreqManager::SigDidConnected};
  QSignalSpy switched{&manager, &FreqManager::SigDidFreqSwitched};
  bool ready = false;
  QStringList aborts;
};

TEST(FreqManagerOnTheHub, ConnectShowsTheSuitAndTheHubsChannel) {
  ManagerRig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Connect()) << rig.aborts.join('|').toStdString();
  const QSignalSpy& connected = rig.connected;
  EXPECT_EQ(connected[0][0].value<QVector<int>>(), suitJoints());
  EXPECT_EQ(connected[0][1].toInt(), 1) << "2401 MHz shows as CH2";
  // Received looks only at the commands named, so others may lie between them; these three must
  // each appear once and in this order.
  EXPECT_EQ(rig.devices.Received(0, {"channel-query", "lts-connect", "sleep"}),
            std::vector<std::string>({"channel-query", "lts-connect", "sleep"}));
  EXPECT_TRUE(rig.aborts.isEmpty());
}

TEST(FreqManagerOnTheHub, SwitchingMovesSensorsThenHubAndConnectsAgain) {
  ManagerRig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Connect());
  const QSignalSpy& switched = rig.switched;
  // The commands of the first connect are left out by starting at this mark; otherwise its
  // channel-query, lts-connect and sleep would be counted again.
  const std::size_t from = rig.devices.CommandCount(0);
  ASSERT_TRUE(rig.Switch(2)) << rig.aborts.join('|').toStdString();
  EXPECT_EQ(switched[0][0].value<QVector<int>>(), suitJoints());
  EXPECT_EQ(switched[0][1].toInt(), 2);
  // The sensors are told first, while the hub can still reach them on the old channel. The hub
  // follows, and the last three commands are those of an ordinary connect.
  EXPECT_EQ(
      rig.devices.Received(
          0, {"frequency-config", "channel-switch", "channel-query", "lts-connect", "sleep"}, from),
      std::vector<std::string>(
          {"frequency-config", "channel-switch", "channel-query", "lts-connect", "sleep"}));
  EXPECT_EQ(rig.HubFrequency(), 2449u);
  EXPECT_TRUE(rig.aborts.isEmpty());
}

TEST(FreqManagerOnTheHub, ASensorLeftBehindIsSoughtThreeTimesThenLeftOut) {
  suitsim::DeviceOptions hub = kinodeProHub();
  // No number of times is set, so the sensor stays behind at every attempt and the recoveries run
  // out.
  hub.sensorsLeftOnChannel = {3};
  ManagerRig rig(hub);
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Connect());
  const QSignalSpy& switched = rig.switched;
  const std::size_t from = rig.devices.CommandCount(0);
  ASSERT_TRUE(rig.Switch(2)) << rig.aborts.join('|').toStdString();
  EXPECT_EQ(switched.size(), 1);
  // Sensors are numbered from 1 and joints from 0, so sensor 3 is missing as joint 2. The switch
  // still reports success on the new channel.
  EXPECT_EQ(switched[0][0].value<QVector<int>>(), suitJoints(2));
  EXPECT_EQ(switched[0][1].toInt(), 2);
  // Each recovery takes the hub back to 2401, where sensor 3 still listens, and switches again.
  std::vector<std::uint8_t> hubChannels;
  const std::vector<suitsim::HostCommand> commands = rig.devices.simulated[0]->status().commands;
  for (std::size_t k = from; k < commands.size(); ++k) {
    // Byte 8 carries the frequency as an offset from 2400 MHz: 49 is 2449 and 1 is 2401.
    if (commands[k].name == "channel-switch") hubChannels.push_back(commands[k].byte(8));
  }
  // The first 49 is the switch itself; each of the three pairs of 1 and 49 is one recovery, going
  // back and switching again.
  EXPECT_EQ(hubChannels, std::vector<std::uint8_t>({49, 1, 49, 1, 49, 1, 49}));
  // The sensors are asked once by the first attempt and once by each of the three recoveries,
  // which makes four.
  EXPECT_EQ(rig.devices.Received(0, {"frequency-config"}, from).size(), 4u);
}

TEST(FreqManagerOnTheHub, ASensorLeftBehindOnceIsBroughtBack) {
  suitsim::DeviceOptions hub = kinodeProHub();
  hub.sensorsLeftOnChannel = {3};
  // The sensor ignores only the first request, so the recovery brings it along and the full suit
  // is reported.
  hub.leftOnChannelTimes = 1;
  ManagerRig rig(hub);
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Connect());
  const QSignalSpy& switched = rig.switched;
  ASSERT_TRUE(rig.Switch(0)) << rig.aborts.join('|').toStdString();
  EXPECT_EQ(switched[0][0].value<QVector<int>>(), suitJoints());
  EXPECT_EQ(switched[0][1].toInt(), 0) << "2482 shows as CH1";
  EXPECT_EQ(rig.HubFrequency(), 2482u);
}

TEST(FreqManagerOnTheHub, ShutdownPowersTheSensorsOff) {
  ManagerRig rig;
  ASSERT_TRUE(rig.ready);
  rig.manager.ShutdownDevice();
  // The proof is taken on the device's side: the command must have arrived at the hub, not merely
  // been sent.
  ASSERT_TRUE(rig.devices.simulated[0]->waitFor(
      [](const suitsim::DeviceStatus& s) {
        return std::any_of(s.commands.begin(), s.commands.end(),
                           [](const suitsim::HostCommand& c) { return c.name == "power-off"; });
      },
      60));
  // The session hears the result and gives the solver layer's listener back.
  EXPECT_TRUE(QTest::qWaitFor([&] { return rig.devices.holder.GetDelegate() == nullptr; }, 30000));
  EXPECT_TRUE(rig.aborts.isEmpty());
}

TEST(FreqManagerOnTheHub, OnlyAKinodeProHubIsWorkedOn) {
  // The legacy suit is placed first so that taking the first listed equipment would pick the wrong
  // one.
  DeviceRig devices({discoverytest::deviceOptions(suitsim::DeviceKind::Legacy), kinodeProHub()},
                    0x13);
  ASSERT_TRUE(devices.started);
  ASSERT_TRUE(devices.WaitForEquipments(2));
  std::vector<tlcore::comm::Equipment*> listed;
  devices.manager->GetEquipments(listed);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]->family, tlcore::comm::kLegacyFamily) << "the legacy suit is listed first";
  FreqManager manager(nullptr, devices.manager.get(), &devices.holder);
  ASSERT_TRUE(manager.FindEquipment());
  EXPECT_EQ(manager.GetEquipment()->family, tlcore::comm::kDrivaraFamily);
  // The port name ties the choice to the second simulated device, not just to its family.
  EXPECT_EQ(manager.GetEquipment()->GetPortName(), devices.simulated[1]->path());

  DeviceRig legacyOnly({discoverytest::deviceOptions(suitsim::DeviceKind::Legacy)}, 0x03);
  ASSERT_TRUE(legacyOnly.WaitForEquipments(1));
  FreqManager other(nullptr, legacyOnly.manager.get(), &legacyOnly.holder);
  EXPECT_FALSE(other.FindEquipment());
  // With no hub found there is nothing to watch, so this fails as well.
  EXPECT_FALSE(other.WatchEquipments());
  // The shutdown looks for a Kinode Pro hub too: the legacy suit hears nothing.
  const std::size_t before = legacyOnly.CommandCount(0);
  other.ShutdownDevice();
  // A begun session would have set itself as the holder's delegate, so null shows that the
  // shutdown stopped before that.
  EXPECT_EQ(legacyOnly.holder.GetDelegate(), nullptr) << "no session was begun";
  EXPECT_EQ(legacyOnly.CommandCount(0), before);
}

}  // namespace
