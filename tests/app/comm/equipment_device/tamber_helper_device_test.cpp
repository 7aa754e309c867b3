// The Tamber helper behind an equipment, on the suit simulator's Tamber hub over a
// pseudo-terminal: connecting the way the hub's version asks, streaming, the hub's restart, the
// Wi-Fi, host-address, sensor and mode commands, and the refusal of texts the frame cannot carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "equipment_support.h"
#include "host_link.h"
#include "suitsim/device/device.h"
#include "tamber_session.h"

namespace {

using namespace equipmenttest;
using namespace tambertest;

// Counts by exact name in one snapshot of the hub's status: the list is copied into a local first,
// so begin and end belong to the same vector even while the hub goes on taking commands.
std::size_t countCommands(const suitsim::Device& hub, const std::string& name) {
  const auto commands = hub.status().commands;
  return static_cast<std::size_t>(
      std::count_if(commands.begin(), commands.end(),
                    [&](const suitsim::HostCommand& c) { return c.name == name; }));
}

// The pointer leads into the caller's vector, so the caller has to keep that vector in a named
// local for as long as the result is used; a temporary taken straight from the hub's status would
// be gone by the next statement. Null when no command has the name.
const suitsim::HostCommand* lastCommand(const std::vector<suitsim::HostCommand>& commands,
                                        const std::string& name) {
  // Walking from the back makes the first match the newest command of that name.
  for (auto it = commands.rbegin(); it != commands.rend(); ++it)
    if (it->name == name) return &*it;
  return nullptr;
}

// One row of the connect table: what the hub is and how it fails, then what the helper must report
// and whether motion starts.
struct ConnectCase {
  const char* what;
  suitsim::VersionParts application;
  std::uint32_t gyroMode;
  std::vector<suitsim::FaultRule> faults;
  // The number of the report that ends the attempt and the result it carries. A connect that works
  // ends in 1 with 0; the row whose sensor list is refused ends in 22 with 5.
  std::uint32_t require, result;
  bool streams;
  std::uint32_t sensorFlags;  // of every record
};

// Runs the same Connect against hubs of different versions and reads the hub's command list to
// tell which road was taken. Connect returning true means no more than that the work was accepted:
// the row with the refused list also gets true, and its failure comes later through the log.
TEST(TamberHelperOnTheSimulator, ConnectsTheWayTheHubVersionAsks) {
  const suitsim::FaultRule listFails{suitsim::FaultRule::Refuse, "sensor-list"};
  const ConnectCase cases[] = {
      {"1.0.1.26: one serial query that starts the stream, serials only",
       {{1, 0, 1, 26}},
       0,
       {},
       1,
       0,
       true,
       SensorInfo::kSerialReceived},
      {"1.0.1.27: serials and versions",
       {{1, 0, 1, 27}},
       0,
       {},
       1,
       0,
       true,
       SensorInfo::kSerialReceived | SensorInfo::kVersionReceived},
      {"1.0.1.27 whose sensor list fails: no stream start",
       {{1, 0, 1, 27}},
       0,
       {listFails},
       22,
       5,
       false,
       0},
      {"newer: command 64 with its four replies",
       {{1, 0, 1, 30}},
       7,
       {},
       1,
       0,
       true,
       SensorInfo::kSerialReceived | SensorInfo::kVersionReceived},
  };
  for (const ConnectCase& c : cases) {
    SCOPED_TRACE(c.what);
    suitsim::DeviceOptions options = tamberHub({3, 1, 2});
    // Version and faults have to be in the options before the session is built, since its
    // constructor hands them to the simulated hub.
    options.tamber.hubApplication = c.application;
    options.faults = c.faults;
    Session s(options);
    // The session's equipment is null when it failed to initialise, and helper() dereferences it,
    // so this check has to come first.
    ASSERT_TRUE(s.equipment);
    ASSERT_TRUE(s.helper()->Connect(c.gyroMode));
    ASSERT_TRUE(s.log.WaitFor(c.require));
    EXPECT_EQ(s.log.Find(c.require)->result, c.result);
    // Either command may start the stream, depending on the version, so finding one of them is the
    // sign of a start. With a refused list neither may have been sent.
    EXPECT_EQ(countCommands(s.hub, "sensor-serials") > 0 || countCommands(s.hub, "connect") > 0,
              c.streams);
    EXPECT_EQ(s.helper()->IsTransmitting(), c.streams);
    if (!c.streams) {
      EXPECT_EQ(countCommands(s.hub, "sensor-serials"), 0u);
      continue;
    }
    // The hub is set up with 3, 1, 2 out of order on purpose: the ids must come back in the hub's
    // order, not sorted.
    EXPECT_EQ(s.equipment->GetSensorIds(), (Bytes{3, 1, 2}));
    EXPECT_EQ(s.equipment->GetDataFrequency(), 96);
    for (const SensorInfo& info : s.helper()->GetSensors()) {
      EXPECT_EQ(info.flags, c.sensorFlags);
      // Each serial ends in the sensor's own id, so sensor 3 must read CKSS1001003; a serial filed
      // under the wrong sensor would show here.
      EXPECT_EQ(info.serial, "CKSS1" + std::string("00100") + std::to_string(info.sensorId));
    }
    const auto version = s.helper()->GetHubFirmwareVersion();
    ASSERT_TRUE(version.has_value());
    // The rows differ in the fourth part alone, so comparing that one is enough. The casts make a
    // mismatch print as numbers whatever type the parts have.
    EXPECT_EQ(static_cast<int>(version->application.parts[3]), static_cast<int>(c.application[3]));
    const std::vector<suitsim::HostCommand> commands = s.hub.status().commands;
    // The presence of a connect command tells the roads apart; of the table's rows, the one for
    // the newest version takes this branch, and it passes gyro mode 7.
    if (const auto* connect = lastCommand(commands, "connect")) {
      // Any gyro mode past 4 asks for what mode 2 asks.
      EXPECT_EQ(connect->byte(8), 0);
      EXPECT_EQ(connect->byte(9), 1);
      EXPECT_EQ(s.helper()->GetHubSerialNumber(), "CKH01000042");
    } else {
      EXPECT_EQ(countCommands(s.hub, "sensor-serials"), 1u);
      EXPECT_EQ(lastCommand(commands, "sensor-serials")->byte(8), 2);
    }
  }
}

// The hub holds the version reply back past its 4 s; a restart message that comes meanwhile is
// the connect's own doing and is let pass.
TEST(TamberHelperOnTheSimulator, ALateVersionReplySendsTheWholeConnectAgain) {
  suitsim::DeviceOptions options = tamberHub({1, 2});
  suitsim::FaultRule late{suitsim::FaultRule::DropReply, "connect", 1};
  // Narrows the fault to the connect reply of this subtype, so the hub's other replies to the same
  // command still arrive.
  late.subType = 0x01;
  options.faults = {late};
  Session s(options);
  ASSERT_TRUE(s.equipment);
  ASSERT_TRUE(s.helper()->Connect(2));
  // The restart message has to land while the connect is under way. Announced before the hub has
  // the command, it could be taken for a real restart.
  ASSERT_TRUE(s.hub.waitFor(
      [](const suitsim::DeviceStatus& st) {
        return std::any_of(st.commands.begin(), st.commands.end(),
                           [](const suitsim::HostCommand& c) { return c.name == "connect"; });
      },
      10));
  s.hub.announce(restartMessage());
  ASSERT_TRUE(s.log.WaitFor(1));
  EXPECT_EQ(s.log.Find(1)->result, 0u);
  // A restart that is acted on shows as report 0 and as command-63 on the hub; neither may appear
  // here.
  EXPECT_EQ(s.log.Find(0), nullptr);
  EXPECT_EQ(countCommands(s.hub, "command-63"), 0u);
  std::vector<suitsim::HostCommand> connects;
  for (const auto& c : s.hub.status().commands)
    if (c.name == "connect") connects.push_back(c);
  ASSERT_EQ(connects.size(), 2u);
  EXPECT_EQ(connects[0].frame, connects[1].frame);  // the same frame, the same sequence number
  EXPECT_EQ(s.equipment->GetSensorIds(), (Bytes{1, 2}));
}

TEST(TamberHelperOnTheSimulator, StreamsUntilTheHubRestartsThenReportsItOnce) {
  FrameLog frames;  // outlives the session, whose I/O thread may still call it
  Session s(tamberHub({1, 2, 3}));
  ASSERT_TRUE(s.equipment);
  // Set before Connect, so that the listener is in place when the first frame comes.
  s.equipment->SetAsyncDelegate(&frames);
  ASSERT_TRUE(s.helper()->Connect(0));
  ASSERT_TRUE(s.log.WaitFor(1));
  ASSERT_TRUE(waitFor([&] { return frames.Count() >= 30; }));
  for (const Bytes& frame : frames.Strings()) {
    ASSERT_EQ(frame.size(), 37u);
    EXPECT_EQ(frame[1], 9);
  }

  // Two messages in a row, so that the checks below can show the second adds no further report.
  s.hub.announce(restartMessage());
  s.hub.announce(restartMessage());
  ASSERT_TRUE(s.log.WaitFor(0));
  const Logged restarted = *s.log.Find(0);
  EXPECT_EQ(restarted.result, 11u);
  ASSERT_TRUE(s.hub.waitFor(
      [](const suitsim::DeviceStatus& st) {
        return std::count_if(
                   st.commands.begin(), st.commands.end(),
                   [](const suitsim::HostCommand& c) { return c.name == "command-63"; }) == 3;
      },
      10));
  // The frame listener is let go: what streams on reaches it no more.
  const std::size_t after = frames.Count();
  // Twenty-four more instants leave the hub before the frames are counted again. A listener still
  // attached would have gained far more than the three frames allowed for.
  const std::uint64_t instants = s.hub.status().instantsSent;
  ASSERT_TRUE(s.hub.waitFor(
      [&](const suitsim::DeviceStatus& st) { return st.instantsSent >= instants + 24; }, 10));
  ASSERT_TRUE(s.helper()->PostCompletionMarker(0));
  ASSERT_TRUE(s.log.WaitFor(54));
  EXPECT_LE(frames.Count(), after + 3);  // at most what was on its way
  // Counts the whole log rather than looking one entry up, because a lookup by number would not
  // reveal a second report 0.
  EXPECT_EQ(std::count_if(s.log.results.begin(), s.log.results.end(),
                          [](const Logged& l) { return l.require == 0; }),
            1);
  EXPECT_EQ(countCommands(s.hub, "command-63"), 3u);
}

TEST(TamberHelperOnTheSimulator, AnswersItsQueries) {
  suitsim::DeviceOptions options = tamberHub({4, 5});
  options.tamber.uncorrected = {5};
  Session s(options);
  ASSERT_TRUE(s.equipment);
  TamberHelper* helper = s.helper();
  // Before any query has run, the getters give empty or zero values instead of asking the hub
  // themselves.
  EXPECT_EQ(helper->GetHubSerialNumber(), "");
  EXPECT_FALSE(helper->GetHubFirmwareVersion().has_value());
  EXPECT_EQ(helper->GetDataFrequency(), 0u);

  ASSERT_TRUE(helper->QueryHubPid());
  ASSERT_TRUE(helper->QueryWifiRouterInfo());
  ASSERT_TRUE(helper->QueryHostAddress());
  ASSERT_TRUE(helper->QueryNearbyWifiRouters());
  ASSERT_TRUE(helper->QuerySensorsAllCorrect());
  ASSERT_TRUE(helper->QuerySensorsInfo());
  ASSERT_TRUE(helper->PostCompletionMarker(0));
  ASSERT_TRUE(s.log.WaitFor(54));
  // The marker reports after everything posted before it.
  EXPECT_EQ(s.log.results.back().require, 54u);
  // Six queries and the marker, one report each.
  EXPECT_EQ(s.log.results.size(), 7u);

  EXPECT_EQ(s.log.pid, "CKH01000042");
  EXPECT_EQ(helper->GetHubSerialNumber(), "CKH01000042");
  EXPECT_EQ(s.log.ssid, "studio");
  EXPECT_EQ(s.log.password, "");  // the hub's password is never handed on
  EXPECT_EQ(s.log.host, NetAddress("192.168.1.20", 7009));
  ASSERT_EQ(s.log.routers.size(), 2u);
  EXPECT_EQ(s.log.routers.front().ssid, "studio");
  EXPECT_EQ(s.log.routers.front().signalStrength, -48);
  EXPECT_EQ(s.log.routers.back().protection, 0u);
  // Sensor 5 was set up as uncorrected and sensor 4 was not, and their values differ in the bit
  // 0x40: 0x41 against 0x01.
  EXPECT_EQ(s.log.corrections, (std::map<KMCP_SENSORID, KDWORD>{{4, 0x01}, {5, 0x41}}));
  ASSERT_EQ(s.log.sensors.size(), 2u);
  EXPECT_EQ(s.log.sensors.front().sensorId, 4);
  EXPECT_EQ(s.log.sensors.front().serial, "CKSS1001004");
  EXPECT_EQ(s.log.sensors.front().flags,
            SensorInfo::kSerialReceived | SensorInfo::kVersionReceived);
}

// The port travels as text. Reading stops at the first character that is no digit, so 80x gives
// 80, and text with no leading digit gives 0.
TEST(TamberHelperOnTheSimulator, ReadsThePortOfTheHostAddressAsItsLeadingDigits) {
  struct Case {
    const char* port;
    std::uint16_t expected;
  } const cases[] = {{"7009", 7009}, {"80x", 80}, {"http", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    suitsim::DeviceOptions options = tamberHub({1});
    options.tamber.hostPort = c.port;
    Session s(options);
    ASSERT_TRUE(s.equipment);
    ASSERT_TRUE(s.helper()->QueryHostAddress());
    ASSERT_TRUE(s.helper()->PostCompletionMarker(0));
    ASSERT_TRUE(s.log.WaitFor(54));
    EXPECT_EQ(s.log.host.GetPort(), c.expected);
  }
}

TEST(TamberHelperOnTheSimulator, ProductionMessagesInPlaceOfDataAreReportedAndSwallowed) {
  suitsim::DeviceOptions options = tamberHub({1, 2});
  options.faults = {{suitsim::FaultRule::ProductionForData, "host-query", 1},
                    {suitsim::FaultRule::ProductionForData, "routers", 1},
                    {suitsim::FaultRule::NothingToSay, "sensor-list", 1}};
  Session s(options);
  ASSERT_TRUE(s.equipment);
  ASSERT_TRUE(s.helper()->QueryHostAddress());
  ASSERT_TRUE(s.helper()->QueryNearbyWifiRouters());
  ASSERT_TRUE(s.helper()->QuerySensorsInfo());
  // Waiting for the query posted last is enough: reports come in posting order, so 8 and 10 are
  // already logged when 22 arrives. The lookups below are dereferenced without a null check and
  // depend on that.
  ASSERT_TRUE(s.log.WaitFor(22));
  EXPECT_EQ(s.log.Find(8)->result, 9u);
  EXPECT_TRUE(s.log.host.IsEmpty());
  EXPECT_EQ(s.log.Find(10)->result, 9u);
  EXPECT_TRUE(s.log.routers.empty());
  // (1, 7, 0): no list, after a single attempt.
  EXPECT_EQ(s.log.Find(22)->result, 10u);
  EXPECT_EQ(countCommands(s.hub, "sensor-list"), 1u);
  // The production messages were taken with their queries: the hub was never seen restarting.
  EXPECT_EQ(s.log.Find(0), nullptr);
}

TEST(TamberHelperOnTheSimulator, TheRouterScanHandsMotionOnAndNothingElse) {
  FrameLog frames;  // outlives the session, whose I/O thread may still call it
  Session s(tamberHub({1, 2, 3}));
  ASSERT_TRUE(s.equipment);
  s.equipment->SetAsyncDelegate(&frames);
  ASSERT_TRUE(s.helper()->Connect(0));
  ASSERT_TRUE(s.log.WaitFor(1));
  ASSERT_TRUE(s.helper()->QueryNearbyWifiRouters());
  ASSERT_TRUE(waitFor([&] { return s.log.routers.size() == 2; }));
  for (const Bytes& frame : frames.Strings()) {
    // The size is asserted first, which also keeps the read of the second byte inside the frame. A
    // scan reply passed on as data would fail one of the two checks.
    ASSERT_EQ(frame.size(), 37u);
    ASSERT_EQ(frame[1], 9);
  }
}

TEST(TamberHelperOnTheSimulator, SensorModesBroadcastEvenWhenTheSensorIsSilent) {
  suitsim::DeviceOptions options = tamberHub({1, 2});
  suitsim::FaultRule silent{suitsim::FaultRule::NoAck, "sensor-mode", 1};
  // Silences sensor 2 alone; the broadcast goes to destination 0 and is still acknowledged.
  silent.destination = 2;
  options.faults = {silent};
  Session s(options);
  ASSERT_TRUE(s.equipment);
  ASSERT_TRUE(s.helper()->SetSensorMode5(2));
  ASSERT_TRUE(s.helper()->SetSensorMode3(1));
  ASSERT_TRUE(s.log.WaitFor(38));
  ASSERT_TRUE(s.log.WaitFor(37));
  EXPECT_EQ(s.log.Find(37)->result, 7u);  // the sensor's own exchange timed out
  EXPECT_EQ(s.log.Find(38)->result, 0u);
  std::vector<std::uint8_t> destinations, modes;
  // Both values are pushed together, so an index means the same command in either vector.
  for (const auto& c : s.hub.status().commands)
    if (c.name == "sensor-mode")
      destinations.push_back(c.destination()), modes.push_back(c.byte(8));
  // Each call sends to its sensor and then to 0. Sensor 2 is addressed once although it stays
  // silent, and its broadcast follows all the same.
  EXPECT_EQ(destinations, (std::vector<std::uint8_t>{2, 0, 1, 0}));
  EXPECT_EQ(modes, (std::vector<std::uint8_t>{5, 5, 3, 3}));
}

TEST(TamberHelperOnTheSimulator, RefusesWifiTextsTheFrameCannotCarry) {
  Session s(tamberHub({1}));
  ASSERT_TRUE(s.equipment);
  // The explicit lengths matter: without them a string built from a literal would end at the
  // embedded zero, and "la" would pass as a valid name. The last row shows that a space is
  // allowed.
  struct Case {
    std::string ssid, password;
    std::uint32_t result;
  } const cases[] = {
      {"lab:2", "pw", 8},
      {std::string("la\0b", 4), "pw", 8},
      {"lab", std::string("p\0w", 3), 8},
      {"lab", std::string(250, 'x'), 8},
      {"lab", "pass word", 0},
  };
  for (const Case& c : cases) {
    // The same report number comes back in each round, so the log is emptied first; otherwise the
    // wait would be met by the previous round's report.
    s.log.results.clear();
    ASSERT_TRUE(s.helper()->SetWifiRouter(c.ssid, c.password));
    ASSERT_TRUE(s.log.WaitFor(13));
    EXPECT_EQ(s.log.Find(13)->result, c.result) << c.ssid;
  }
  // Five attempts, one command: the four refused texts are reported with 8 and do not reach the
  // hub.
  EXPECT_EQ(countCommands(s.hub, "set-wifi"), 1u);
  ASSERT_TRUE(s.helper()->QueryWifiRouterInfo());
  ASSERT_TRUE(s.helper()->PostCompletionMarker(0));
  ASSERT_TRUE(s.log.WaitFor(54));
  EXPECT_EQ(s.log.ssid, "lab");
}

// A compass collection: its samples reach the delegate on the I/O thread until it stops.
class CompassLog : public TamberHelper::IAsyncCompassDataDelegate {
 public:
  // The set and the counter change under one lock, as the test thread reads them while samples are
  // coming in.
  void OnCompassData(std::uint8_t sensorId, std::uint16_t, std::uint16_t, std::uint16_t) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ids_.insert(sensorId);
    ++count_;
  }
  // Hands out a copy made under the lock, so the caller can compare it without holding anything.
  std::set<std::uint8_t> Ids() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ids_;
  }
  int Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }

 private:
  // Guards the set and the counter; mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  std::set<std::uint8_t> ids_;
  int count_ = 0;
};

TEST(TamberHelperOnTheSimulator, RunsTheCalibrationAndCompassCommands) {
  suitsim::DeviceOptions options = tamberHub({1, 2, 3});
  options.tamber.uncorrected = {2};
  Session s(options);
  ASSERT_TRUE(s.equipment);
  TamberHelper* helper = s.helper();
  CompassLog compass;
  ASSERT_TRUE(helper->StartCompassDataCollection(&compass, 1));
  ASSERT_TRUE(s.log.WaitFor(27));
  EXPECT_EQ(s.log.Find(27)->result, 0u);
  // Waits until each of the three sensors has delivered at least one sample, not merely until some
  // data has come.
  ASSERT_TRUE(waitFor([&] { return compass.Ids() == std::set<std::uint8_t>{1, 2, 3}; }));
  ASSERT_TRUE(helper->StopCompassDataCollection());
  ASSERT_TRUE(s.log.WaitFor(28));
  EXPECT_EQ(s.log.Find(28)->result, 0u);
  const int afterStop = compass.Count();

  const double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, offset[3] = {0.5, -0.5, 2};
  ASSERT_TRUE(helper->ConfigCompass(3, matrix, offset));
  ASSERT_TRUE(helper->Command66Then67());
  ASSERT_TRUE(helper->SetSensorMode0());
  ASSERT_TRUE(helper->SetSensorMode7());
  ASSERT_TRUE(helper->CalibrateSensors());
  ASSERT_TRUE(helper->SubmitSensorValueMap({{1, 5u}}));
  ASSERT_TRUE(s.log.WaitFor(53));
  // Taken once the value map has reported, when the calibration's delayed half is still to come.
  // The difference from the final list is therefore what was sent in between: one command.
  const std::size_t commandsBeforeNothing = s.hub.status().commands.size();
  ASSERT_TRUE(s.log.WaitFor(20));  // the calibration's second half, 2 s on
  EXPECT_EQ(s.log.Find(14)->result, 0u);
  EXPECT_EQ(s.log.Find(31)->result, 0u);
  EXPECT_EQ(s.log.Find(36)->result, 0u);
  EXPECT_EQ(s.log.Find(44)->result, 0u);
  EXPECT_EQ(s.log.Find(53)->result, 0u);
  EXPECT_EQ(s.log.uncorrected, (std::list<KMCP_SENSORID>{2}));
  EXPECT_EQ(countCommands(s.hub, "calibrate"), 3u);
  EXPECT_EQ(countCommands(s.hub, "mode-7-follow-up"), 1u);
  const auto commands = s.hub.status().commands;
  const auto* values = lastCommand(commands, "compass-values");
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(values->destination(), 3);
  // Nine matrix values followed by three offsets. Index 4 is the middle of the identity matrix, 1,
  // and index 11 is the last offset, 2. The doubles go out as floats, and memcpy avoids reading
  // them from an address that may not be aligned.
  float sent[12];
  std::memcpy(sent, values->frame.data() + 7, sizeof sent);
  EXPECT_EQ(sent[4], 1.0f);
  EXPECT_EQ(sent[11], 2.0f);
  // The value map reached nothing but the report; the correctness query is the calibration's.
  EXPECT_EQ(commandsBeforeNothing + 1, commands.size());
  EXPECT_LE(compass.Count(), afterStop + 6);  // at most what was on its way
}

TEST(TamberHelperOnTheSimulator, ZeroOutResumesTheStreamTwoSecondsAfterStoppingIt) {
  Session s(tamberHub({1}));
  ASSERT_TRUE(s.equipment);
  ASSERT_TRUE(s.helper()->Connect(0));
  ASSERT_TRUE(s.helper()->ZeroOut());
  ASSERT_TRUE(s.helper()->PostCompletionMarker(0));
  ASSERT_TRUE(s.log.WaitFor(17));
  EXPECT_EQ(s.log.Find(17)->result, 0u);
  // The delayed half lets the marker through first.
  EXPECT_EQ(s.log.results[1].require, 54u);
  EXPECT_TRUE(s.hub.status().streaming);
  EXPECT_EQ(countCommands(s.hub, "stop"), 1u);
  EXPECT_EQ(countCommands(s.hub, "resume"), 1u);
}

TEST(TamberHelperOnTheSimulator, AStopPostedBeforeTheReleaseIsStillSent) {
  Session s(tamberHub({1, 2}));
  ASSERT_TRUE(s.equipment);
  ASSERT_TRUE(s.helper()->Connect(0));
  ASSERT_TRUE(s.helper()->StopTransmission());
  s.equipment->Release();
  // Asks the hub rather than the log, because what matters is that the stop went out over the line
  // although the release followed at once.
  ASSERT_TRUE(s.hub.waitFor([](const suitsim::DeviceStatus& st) { return !st.streaming; }, 10));
  EXPECT_EQ(countCommands(s.hub, "stop"), 1u);
}

TEST(TamberHelperOnTheSimulator, TellsTheHubWhereToStream) {
  Session s(tamberHub({1}));
  ASSERT_TRUE(s.equipment);
  using tlcore::comm::internal::TamberHelperImpl;
  auto* helper = static_cast<TamberHelperImpl*>(s.helper());
  // The source is static and so shared by every helper in the process. With none set, the call has
  // no address to send and returns false.
  TamberHelperImpl::SetLocalAddressSource({});
  EXPECT_FALSE(helper->SetHostAddressToThisComputer());
  // A loopback address is refused as well: sent to the hub, it would point the hub at itself.
  TamberHelperImpl::SetLocalAddressSource([] { return NetAddress("127.0.0.1", 7009); });
  EXPECT_FALSE(helper->SetHostAddressToThisComputer());
  // Clears the shared source again, so that later tests do not inherit this one.
  TamberHelperImpl::SetLocalAddressSource({});
  ASSERT_TRUE(helper->SetHostAddress(NetAddress("10.1.2.3", 7009)));
  ASSERT_TRUE(s.log.WaitFor(12));
  EXPECT_EQ(s.log.Find(12)->result, 0u);
  const auto commands = s.hub.status().commands;
  const auto* set = lastCommand(commands, "set-host");
  ASSERT_NE(set, nullptr);
  // Cuts off the seven bytes before the payload and the two after it.
  const std::string text(set->frame.begin() + 7, set->frame.end() - 2);
  // Fourteen bytes: eight for the address, four for the port and a zero after each. The literal is
  // split because "\07009" in one piece would be read as the octal escape \070 followed by "09",
  // and the length is given so that the zeros are kept.
  EXPECT_EQ(text, std::string("10.1.2.3\0"
                              "7009\0",
                              14));
}

// Initialize is not called here, so the helper has no equipment behind it: posting calls must
// return false and getters must give empty values rather than crash.
TEST(TamberHelperOnTheSimulator, ReadersAnswerNothingBeforeInitialiseAndPostNothing) {
  tlcore::comm::internal::SerialportTamberHelperImpl helper(
      tlcore::comm::internal::SerialPortDescription::FromName("/nonexistent"));
  EXPECT_FALSE(helper.Connect(0));
  EXPECT_FALSE(helper.PostCompletionMarker(0));
  EXPECT_EQ(helper.GetHubSerialNumber(), "");
  EXPECT_TRUE(helper.GetSensors().empty());
  EXPECT_FALSE(helper.GetHubFirmwareVersion().has_value());
  EXPECT_EQ(helper.GetDataFrequency(), 0u);
  EXPECT_FALSE(helper.IsTransmitting());
  EXPECT_FALSE(helper.SetAsyncCompassDataDelegate(nullptr));
}

}  // namespace
