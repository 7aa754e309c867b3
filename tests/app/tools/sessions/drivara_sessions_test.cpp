// The command sessions on a scripted hub: what each asks of the helper, how it takes the results
// the test hands to the equipment's listener, the listeners it borrows and gives back, and losses.
#include <gtest/gtest.h>

#include <QTest>

#include <functional>
#include <memory>

#include "debug_log.h"
#include "scripted_equipment.h"
#include "tlcore/comm/discovery/port_watcher.h"
#include "tools/drivara_sessions.h"
#include "tools/wait_session.h"

namespace {

using namespace toolstest;
using tlcore::comm::EquipmentsManager;

// What the listeners a session replaces hear meanwhile.
class PreviousListeners : public EquipmentsManager::IEquipmentsDelegate,
                          public Equipment::IDelegate,
                          public tlcore::EquipmentsManagerExt::IEquipmentsDelegate,
                          public tlcore::EquipmentExt::IDelegate {
 public:
  void OnNewEquipment(Equipment* e) override { added.push_back(e); }
  void OnEquipmentLost(Equipment* e) override { lost.push_back(e); }
  // Both layers' results go into one list by operation number, so a single check for an empty list
  // covers a leak from either layer.
  void OnRequireResult(const RequireResult* r, Equipment*) override {
    results.push_back(r->require);
  }
  void OnRequireResult(const RequireResult* r, tlcore::EquipmentExt*) override {
    results.push_back(r->require);
  }
  void OnNewEquipment(tlcore::EquipmentExt*) override {}
  // Kept apart from the device layer's losses, so a test can tell which layer passed the loss on.
  void OnEquipmentLost(tlcore::EquipmentExt* e) override { lostExt.push_back(e); }
  std::vector<Equipment*> added;
  std::vector<Equipment*> lost;
  std::vector<tlcore::EquipmentExt*> lostExt;
  std::vector<std::uint32_t> results;
};

// A scripted hub with listeners of its own, and the session under test with its outcome. The
// session goes first, the equipment last.
struct Rig {
  // The rig's own listeners are in place before a session begins, so there is something to replace
  // and to give back. The empty port list keeps the manager from finding real devices.
  Rig() : manager([] { return tlcore::comm::internal::PortList(); }) {
    manager.SetEquipmentsDelegate(&previous);
    equipment.SetDelegate(&previous);
  }
  // The session still points at the equipment, the manager and the holder, so it goes before the
  // holder is released and the members are destroyed.
  ~Rig() {
    session.reset();
    holder.Release();
  }

  // Takes ownership of the session and connects before Begin, because a session can end inside
  // Begin, as it does when the helper refuses the call. The state of the listeners is taken inside
  // the end signal, to show that they were back before it was emitted. The returned reference
  // lasts until the next Run or the end of the rig, so results can still be read after the session
  // has ended.
  template <class Session>
  Session& Run(Session* s) {
    session.reset(s);
    QObject::connect(s, &AbstractSession::SigSessionDone, [this] {
      ++done;
      listenersBackAtEnd = ListenersBack();
    });
    QObject::connect(s, &AbstractSession::SigSessionAbort, [this](const QString& text) {
      aborts << text;
      listenersBackAtEnd = ListenersBack();
    });
    s->Begin();
    return *s;
  }
  // The same hub as the solver layer sees it, held by a holder that follows the manager.
  tlcore::EquipmentExt* Extension() {
    // The holder must know the manager before it can be asked for the extension. It then stands
    // between the manager and the listeners, so the recording listener moves to the holder and to
    // the extension.
    holder.Initialize(&manager);
    holder.SetDelegate(&previous);
    ext = holder.GetEquipmentExt(&equipment);
    ext->SetDelegate(&previous);
    return ext;
  }
  bool ListenersBack() {
    // Once the extension exists, the sessions borrow the solver layer's pair of listeners, so that
    // pair is compared instead of the device layer's.
    if (ext) return ext->GetDelegate() == &previous && holder.GetDelegate() == &previous;
    return equipment.GetDelegate() == &previous && manager.GetEquipmentsDelegate() == &previous;
  }
  ScriptedDrivaraHelper& helper() { return *equipment.scripted; }

  // Declared first and so destroyed last, after the objects that hold its address.
  ScriptedEquipment equipment;
  EquipmentsManager manager;
  PreviousListeners previous;
  tlcore::EquipmentsManagerExt holder;
  tlcore::EquipmentExt* ext = nullptr;
  std::unique_ptr<AbstractSession> session;
  int done = 0;
  QStringList aborts;
  bool listenersBackAtEnd = false;
};

// A result addressed to a sensor, which the messages print as type 10, where the plain result()
// shows as type 1. Some sessions accept only one of the two kinds.
tlcore::comm::SensorsInfoResult sensorResult(std::uint32_t require, std::uint32_t code) {
  return result<tlcore::comm::SensorsInfoResult>(require, code);
}

// One session's whole run: `play` starts it on a fresh rig and delivers the results. `calls` lists
// every helper call in order, so an extra call fails the case as much as a missing one.
struct ResultCase {
  const char* what;
  std::function<void(Rig&)> play;
  int done;
  QStringList aborts;
  std::vector<std::string> calls;
};

// The cases pin down rules that differ between sessions. A connect or a sleep passes over another
// operation's result, while a hub switch aborts on it. A power-off ignores the code, while a
// frequency query needs it to be 0. A change in shared result handling has to keep these
// differences.
TEST(DrivaraSessions, TakeTheirResultsAsTheirTablesSay) {
  const ResultCase cases[] = {
      {"a power-off ends on its result whatever the code",
       [](Rig& r) {
         r.Run(new drivara::ExtShutdownSession(r.Extension(), &r.holder));
         // Result 1 belongs to another operation and is passed over; the matching 16 ends the
         // session as done in spite of its code 5.
         r.equipment.Deliver(result(1, 0));
         r.equipment.Deliver(result(16, 5));
       },
       1,
       {},
       {"PowerOff"}},
      {"a power-off meeting another kind of result",
       [](Rig& r) {
         r.Run(new drivara::ExtShutdownSession(r.Extension(), &r.holder));
         // The operation matches and the code is 0, so the kind of result alone causes this abort.
         r.equipment.Deliver(sensorResult(16, 0));
       },
       0,
       {"[extshutdown] Invalid result code, type: 10, require code: 16, result code: 0"},
       {"PowerOff"}},
      {"the solver layer's sleep",
       [](Rig& r) {
         r.Run(new drivara::ExtSleepSession(r.Extension(), &r.holder));
         r.equipment.Deliver(result(15, 7));
       },
       1,
       {},
       {"Sleep"}},
      {"a sleep waits past a connect's result, then meets a sensor-addressed one",
       [](Rig& r) {
         r.Run(new drivara::SleepSession(&r.equipment, &r.manager));
         r.equipment.Deliver(result(1, 0));
         // The sum is zero only if the session has neither finished nor aborted, so it is still
         // waiting.
         EXPECT_EQ(r.done + r.aborts.size(), 0);
         r.equipment.Deliver(sensorResult(15, 0));
       },
       0,
       {"[sleep] Invalid result code, type: 10, require code: 15, result code: 0"},
       {"Sleep"}},
      {"the hub's frequency is read",
       [](Rig& r) {
         auto& s = r.Run(new drivara::QueryFreqSession(&r.equipment, &r.manager));
         r.equipment.Deliver(hubFrequency(2449));
         EXPECT_EQ(s.GetFrequency(), 2449u);
       },
       1,
       {},
       {"QueryHubCommunicationFrequency"}},
      {"a failed frequency query",
       [](Rig& r) {
         auto& s = r.Run(new drivara::QueryFreqSession(&r.equipment, &r.manager));
         // A plain result carries no frequency, so the value stays at 0 and the session aborts
         // with the code.
         r.equipment.Deliver(result(58, 5));
         EXPECT_EQ(s.GetFrequency(), 0u);
       },
       0,
       {"[query freq] Invalid result code, type: 1, require code: 58, result code: 5"},
       {"QueryHubCommunicationFrequency"}},
      {"the hub switches",
       [](Rig& r) {
         r.Run(new drivara::SwitchHubFreqSession(&r.equipment, 2401, &r.manager));
         r.equipment.Deliver(sensorResult(59, 0));
       },
       1,
       {},
       {"SwitchHubCommunicationFrequency"}},
      {"a hub switch meeting another operation's result",
       [](Rig& r) {
         r.Run(new drivara::SwitchHubFreqSession(&r.equipment, 2401, &r.manager));
         // The code is 0, but the operation is 58 instead of 59, and this session does not wait
         // past it.
         r.equipment.Deliver(result(58, 0));
       },
       0,
       {"[switch HUB freq] Invalid result code, type: 1, require code: 58, result code: 0"},
       {"SwitchHubCommunicationFrequency"}},
      {"a hub switch refused four times: three resends, then the failure",
       [](Rig& r) {
         DebugLog log;
         r.Run(new drivara::SwitchHubFreqSession(&r.equipment, 2449, &r.manager));
         // The first send and three resends make four sends. Each of the first three refusals
         // causes a resend; the fourth ends the session.
         for (int i = 0; i < 4; ++i) r.equipment.Deliver(sensorResult(59, 5));
         // A failed ASSERT leaves only this lambda; the checks in the loop over the cases still
         // run.
         ASSERT_EQ(r.helper().hubSwitches.size(), 4u);
         for (const auto& sent : r.helper().hubSwitches) {
           // Each resend must repeat the address and the frequency of the first send unchanged.
           EXPECT_EQ(sent.address, 0xB0);
           EXPECT_EQ(sent.frequency, 2449u);
         }
         // Three lines for four refusals: one for each resend, while the last refusal is reported
         // through the abort.
         EXPECT_EQ(log.Starting("HUB communication frequency switch failed!").size(), 3);
       },
       0,
       {"HUB communication frequency switch failed! type: 10, require code: 59, result code: 5"},
       std::vector<std::string>(4, "SwitchHubCommunicationFrequency")},
      {"a sensors' switch the helper refuses at once",
       [](Rig& r) {
         // Set before Run, because the call is made inside Begin. The session aborts there, so no
         // result is delivered, and the refused call is still recorded.
         r.helper().refused = {"ConfigAllSensorsCommunicationFrequency"};
         r.Run(new drivara::SwitchSensorsFreqSession(&r.equipment, 2449, &r.manager));
       },
       0,
       {"Can not configure communication frequency channel"},
       {"ConfigAllSensorsCommunicationFrequency"}},
      {"a plain result ends the sensors' switch with no failed sensor, whatever its codes",
       [](Rig& r) {
         auto& s = r.Run(new drivara::SwitchSensorsFreqSession(&r.equipment, 2449, &r.manager));
         // Code 5 would abort a frequency query; here a plain result means done with an empty list
         // of failed sensors.
         r.equipment.Deliver(result(60, 5));
         EXPECT_TRUE(s.GetFailedSensors().isEmpty());
         EXPECT_EQ(r.helper().sensorSwitches, std::vector<std::uint32_t>{2449});
       },
       1,
       {},
       {"ConfigAllSensorsCommunicationFrequency"}},
      {"the sensors that did not switch",
       [](Rig& r) {
         auto& s = r.Run(new drivara::SwitchSensorsFreqSession(&r.equipment, 2401, &r.manager));
         // An id above 127 shows that ids are read as unsigned bytes: as a signed byte, 163 would
         // come out as -93.
         r.equipment.Deliver(failedSensors({3, 163}));
         EXPECT_EQ(s.GetFailedSensors(), QVector<int>({3, 163}));
       },
       1,
       {},
       {"ConfigAllSensorsCommunicationFrequency"}},
      {"a sensors' switch meeting a hub frequency",
       [](Rig& r) {
         r.Run(new drivara::SwitchSensorsFreqSession(&r.equipment, 2401, &r.manager));
         r.equipment.Deliver(hubFrequency(2401));
       },
       0,
       {"[switch sensors freq] Invalid result code, type: 12, require code: 58, result code: 0"},
       {"ConfigAllSensorsCommunicationFrequency"}},
      {"a connect lists the equipment's sensors, past another operation's result",
       [](Rig& r) {
         // The list is filled before the session runs, because the session reads the sensors from
         // the equipment when the connect is confirmed.
         r.helper().sensorIds = {1, 2, 3};
         auto& s = r.Run(new drivara::LTSConnectionSession(&r.equipment, &r.manager));
         r.equipment.Deliver(result(58, 0));
         EXPECT_EQ(r.done, 0);
         r.equipment.Deliver(result(1, 0));
         EXPECT_EQ(s.GetOnlineSensors(), QVector<int>({1, 2, 3}));
       },
       1,
       {},
       {"LtsConnect"}},
      {"a connect failing with the protocol's other status prints it signed",
       [](Rig& r) {
         r.Run(new drivara::LTSConnectionSession(&r.equipment, &r.manager));
         // The same 32 bits read as a signed number give -1, which is what the text must show.
         r.equipment.Deliver(result(1, 0xFFFFFFFF));
       },
       0,
       {"[LTS connect] Invalid result code, type: 1, require code: 1, result code: -1"},
       {"LtsConnect"}},
      {"a compass correction goes to its sensor, matrix first",
       [](Rig& r) {
         // Twelve different numbers, so a swapped or transposed element would show. The sensor id
         // comes first in the recorded call, then the nine matrix elements, then the three of the
         // vector.
         const QVector<double> vR = {1, 2, 3, 4, 5, 6, 7, 8, 9};
         const QVector<double> vX = {10, 11, 12};
         r.Run(new drivara::ConfigCompassSession(&r.equipment, 7, vR, vX, &r.manager));
         EXPECT_EQ(r.helper().compass,
                   std::vector<double>({7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
         r.equipment.Deliver(sensorResult(14, 0));
       },
       1,
       {},
       {"ConfigCompass"}},
      {"a compass correction the sensor refuses names the sensor",
       [](Rig& r) {
         r.Run(new drivara::ConfigCompassSession(&r.equipment, 7, QVector<double>(9, 1.0),
                                                 QVector<double>(3, 0.0), &r.manager));
         // Unlike the other sessions' messages, this one names the sensor, since corrections go to
         // one sensor at a time.
         r.equipment.Deliver(sensorResult(14, 5));
       },
       0,
       {"[configure compass] Invalid result code, sensor id: 7, type: 10, require code: 14, "
        "result code: 5"},
       {"ConfigCompass"}},
  };
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    c.play(rig);
    EXPECT_EQ(rig.done, c.done);
    EXPECT_EQ(rig.aborts, c.aborts);
    EXPECT_EQ(rig.helper().calls, c.calls);
    // Ended or not, the session's results went to it alone.
    EXPECT_TRUE(rig.previous.results.empty());
    // A session that has not ended still holds the borrowed listeners, so the check that they are
    // back applies only after an end.
    if (rig.done + rig.aborts.size() > 0) {
      EXPECT_TRUE(rig.listenersBackAtEnd) << "the listeners were not back when it emitted";
      // Ended: results go to the listeners it replaced again.
      rig.equipment.Deliver(result(99, 0));
      // 99 is no operation used in these cases, only a number that is easy to recognise when it
      // reaches the replaced listener.
      EXPECT_EQ(rig.previous.results, std::vector<std::uint32_t>{99});
    }
  }
}

// Deleting the sender in its own slot means that the session may not touch its members after it
// emits. Everything it gives back must be given back before the signal.
TEST(DrivaraSessions, TheSessionMayBeDeletedInTheSlotOfEitherEnd) {
  for (bool abort : {false, true}) {
    SCOPED_TRACE(abort ? "abort" : "done");
    ScriptedEquipment equipment;
    EquipmentsManager manager([] { return tlcore::comm::internal::PortList(); });
    // Held by a bare pointer and not by a rig, because the slot deletes it and a second owner
    // would delete it again.
    auto* session = new drivara::QueryFreqSession(&equipment, &manager);
    int ends = 0;
    QObject::connect(session, &AbstractSession::SigSessionDone, [&] {
      ++ends;
      delete session;
    });
    QObject::connect(session, &AbstractSession::SigSessionAbort, [&] {
      ++ends;
      delete session;
    });
    session->Begin();
    if (abort) {
      equipment.Deliver(result(58, 5));
    } else {
      equipment.Deliver(hubFrequency(2401));
    }
    EXPECT_EQ(ends, 1);
    // No listeners were set before Begin, so giving them back means returning to null.
    EXPECT_EQ(equipment.GetDelegate(), nullptr);
    EXPECT_EQ(manager.GetEquipmentsDelegate(), nullptr);
  }
}

TEST(DrivaraSessions, LosingItsOwnEquipmentAbortsAfterTheListenersAreBackAndTold) {
  Rig rig;
  auto& sleep = rig.Run(new drivara::SleepSession(&rig.equipment, &rig.manager));
  // The session has several listener bases, each at its own address; the cast picks the one that
  // the manager stores.
  ASSERT_EQ(rig.manager.GetEquipmentsDelegate(),
            static_cast<EquipmentsManager::IEquipmentsDelegate*>(&sleep));
  ScriptedEquipment other;
  // The calls go through the manager's current listener, as the manager itself would make them.
  // Another equipment's arrival is swallowed, its loss is passed on, and neither ends the session.
  rig.manager.GetEquipmentsDelegate()->OnNewEquipment(&other);
  rig.manager.GetEquipmentsDelegate()->OnEquipmentLost(&other);
  EXPECT_EQ(rig.done + rig.aborts.size(), 0);
  EXPECT_TRUE(rig.previous.added.empty()) << "an arrival reached the replaced listener";
  EXPECT_EQ(rig.previous.lost, std::vector<Equipment*>{&other});

  rig.manager.GetEquipmentsDelegate()->OnEquipmentLost(&rig.equipment);
  EXPECT_EQ(rig.aborts, QStringList{"Equipment lost"});
  EXPECT_TRUE(rig.listenersBackAtEnd);
  // The session passes on the loss of its own equipment as well, exactly once, after the earlier
  // loss of the other one.
  EXPECT_EQ(rig.previous.lost, (std::vector<Equipment*>{&other, &rig.equipment}));
  // Nothing more comes of it.
  rig.session->Abort("late");
  // This result would normally complete a sleep; after the abort it must not turn into a done
  // signal.
  rig.equipment.Deliver(result(15, 0));
  EXPECT_EQ(rig.aborts.size(), 1);
  EXPECT_EQ(rig.done, 0);
}

TEST(DrivaraSessions, TheSolverLayersSessionsLoseTheirEquipmentTheSameWay) {
  Rig rig;
  // Taken before the session is built, because the session needs the extension and replaces the
  // listeners set there.
  tlcore::EquipmentExt* ext = rig.Extension();
  auto& shutdown = rig.Run(new drivara::ExtShutdownSession(ext, &rig.holder));
  EXPECT_EQ(ext->GetDelegate(), static_cast<tlcore::EquipmentExt::IDelegate*>(&shutdown));
  // The device layer tells the holder, the holder tells the session.
  rig.manager.GetEquipmentsDelegate()->OnEquipmentLost(&rig.equipment);
  EXPECT_EQ(rig.aborts, QStringList{"Equipment lost"});
  EXPECT_EQ(rig.holder.GetDelegate(), &rig.previous);
  // The replaced listener hears of the loss as the solver layer's object, the one the session was
  // given, and not as the device layer's equipment.
  EXPECT_EQ(rig.previous.lostExt, std::vector<tlcore::EquipmentExt*>{ext});
}

TEST(DrivaraSessions, AnEquipmentWithoutAHubHelperEndsTheSessionAtOnce) {
  Rig rig;
  rig.equipment.helper = nullptr;
  // With its helper pointer cleared, the equipment no longer refers to the scripted helper, so
  // this pointer takes over its deletion.
  std::unique_ptr<ScriptedDrivaraHelper> kept(rig.equipment.scripted);
  rig.Run(new drivara::SleepSession(&rig.equipment, &rig.manager));
  // Run returns with the abort already recorded: the session finds no helper inside Begin, and no
  // result is needed.
  EXPECT_EQ(rig.aborts, QStringList{"Equipment lost"});
  EXPECT_TRUE(rig.listenersBackAtEnd);
}

TEST(WaitSession, EndsOnItsTimerAndAnAbortAfterwardsSaysNothing) {
  WaitSession wait(1);
  int done = 0;
  QStringList aborts;
  QObject::connect(&wait, &AbstractSession::SigSessionDone, [&] { ++done; });
  QObject::connect(&wait, &AbstractSession::SigSessionAbort,
                   [&](const QString& text) { aborts << text; });
  wait.Begin();
  ASSERT_TRUE(QTest::qWaitFor([&] { return done > 0; }, 30000));
  wait.Abort("too late");
  // Gives a signal that was queued by the late abort the chance to arrive before the counts are
  // checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(aborts.isEmpty());

  // An hour is far longer than the test runs, so the timer cannot end this session and only the
  // first abort can.
  WaitSession cut(60 * 60 * 1000);
  QObject::connect(&cut, &AbstractSession::SigSessionAbort,
                   [&](const QString& text) { aborts << text; });
  cut.Begin();
  cut.Abort("stop");
  cut.Abort("again");
  EXPECT_EQ(aborts, QStringList{"stop"});
}

}  // namespace

namespace {

// `lines` holds the complete expected output of the sessions in order, so an extra or repeated
// line fails the case too.
struct LogCase {
  const char* what;
  std::function<void(Rig&)> play;
  QStringList lines;
};

// The texts are compared literally, and they are not uniform: when cut short, the sleep and the
// connect log a bare "abort", while the other sessions add the reason.
TEST(DrivaraSessions, WriteEachStepToTheDebugLog) {
  const LogCase cases[] = {
      {"power-off",
       [](Rig& r) {
         r.Run(new drivara::ExtShutdownSession(r.Extension(), &r.holder));
         r.equipment.Deliver(result(16, 0));
       },
       {"[drivara session] begin equipmentext shutdown",
        "[drivara session] equipmentext shutdown done"}},
      {"power-off cut short",
       [](Rig& r) {
         // Run has already called Begin when it returns, so the abort meets a running session that
         // has had no result.
         r.Run(new drivara::ExtShutdownSession(r.Extension(), &r.holder)).Abort("stopped");
       },
       {"[drivara session] begin equipmentext shutdown",
        "[drivara session] equipmentext shutdown abort: stopped"}},
      {"the solver layer's sleep cut short",
       [](Rig& r) {
         r.Run(new drivara::ExtSleepSession(r.Extension(), &r.holder)).Abort("stopped");
       },
       {"[drivara session] begin equipmentext sleep",
        "[drivara session] equipmentext sleep abort: stopped"}},
      {"sleep",
       [](Rig& r) {
         r.Run(new drivara::SleepSession(&r.equipment, &r.manager));
         r.equipment.Deliver(result(15, 0));
       },
       {"[drivara session] begin sleep", "[drivara session] sleep done"}},
      {"sleep cut short",
       [](Rig& r) { r.Run(new drivara::SleepSession(&r.equipment, &r.manager)).Abort("stopped"); },
       {"[drivara session] begin sleep", "[drivara session] sleep abort"}},
      {"frequency query",
       [](Rig& r) {
         r.Run(new drivara::QueryFreqSession(&r.equipment, &r.manager));
         r.equipment.Deliver(hubFrequency(2449));
       },
       {"[drivara session] begin query communication frequency",
        "[drivara session] query communication frequency done: 2449"}},
      {"frequency query failing",
       [](Rig& r) {
         r.Run(new drivara::QueryFreqSession(&r.equipment, &r.manager));
         // The log line carries the whole abort text, including its own bracketed prefix, and not
         // just the code.
         r.equipment.Deliver(result(58, 5));
       },
       {"[drivara session] begin query communication frequency",
        "[drivara session] query communication frequency abort: [query freq] Invalid result code, "
        "type: 1, require code: 58, result code: 5"}},
      {"hub switch",
       [](Rig& r) {
         r.Run(new drivara::SwitchHubFreqSession(&r.equipment, 2401, &r.manager));
         r.equipment.Deliver(sensorResult(59, 0));
       },
       {"[drivara session] begin switch hub freq: 2401",
        "[drivara session] switch hub freq done: 2401"}},
      {"hub switch cut short",
       [](Rig& r) {
         r.Run(new drivara::SwitchHubFreqSession(&r.equipment, 2401, &r.manager)).Abort("stopped");
       },
       {"[drivara session] begin switch hub freq: 2401",
        "[drivara session] switch hub freq abort: stopped"}},
      {"sensors' switch",
       [](Rig& r) {
         r.Run(new drivara::SwitchSensorsFreqSession(&r.equipment, 2449, &r.manager));
         r.equipment.Deliver(result(60, 0));
       },
       {"[drivara session] begin switch sensors freq: 2449",
        "[drivara session] switch sensors freq done: 2449"}},
      {"sensors' switch refused",
       [](Rig& r) {
         r.helper().refused = {"ConfigAllSensorsCommunicationFrequency"};
         // The begin line must be written before the helper is called, since the refusal aborts
         // the session inside Begin.
         r.Run(new drivara::SwitchSensorsFreqSession(&r.equipment, 2449, &r.manager));
       },
       {"[drivara session] begin switch sensors freq: 2449",
        "[drivara session] switch sensors freq abort: Can not configure communication frequency "
        "channel"}},
      {"compass correction",
       [](Rig& r) {
         // The mix of whole and fractional numbers fixes how the values are printed: -1 and 2
         // appear without a decimal point, 0.5 with one.
         r.Run(new drivara::ConfigCompassSession(&r.equipment, 7, {1, 0, 0, 0, 1, 0, 0, 0, 1},
                                                 {0.5, -1, 2}, &r.manager));
         r.equipment.Deliver(sensorResult(14, 0));
       },
       {"[drivara session] begin config compass: sensor 7, vR QVector(1, 0, 0, 0, 1, 0, 0, 0, 1), "
        "vX QVector(0.5, -1, 2)",
        "[drivara session] config compass done"}},
      {"compass correction cut short",
       [](Rig& r) {
         // Empty vectors still get a begin line, printed as QVector(), and the session waits for
         // its result until it is aborted.
         r.Run(new drivara::ConfigCompassSession(&r.equipment, 7, {}, {}, &r.manager))
             .Abort("stopped");
       },
       {"[drivara session] begin config compass: sensor 7, vR QVector(), vX QVector()",
        "[drivara session] config compass abort: stopped"}},
      {"connect",
       [](Rig& r) {
         r.helper().sensorIds = {1, 2, 163};
         r.Run(new drivara::LTSConnectionSession(&r.equipment, &r.manager));
         r.equipment.Deliver(result(1, 0));
       },
       {"[drivara session] begin LTS connect",
        "[drivara session] LTS connect done, online sensors: QVector(1, 2, 163)"}},
      {"connect cut short",
       [](Rig& r) {
         r.Run(new drivara::LTSConnectionSession(&r.equipment, &r.manager)).Abort("stopped");
       },
       {"[drivara session] begin LTS connect", "[drivara session] LTS connect abort"}},
      {"pause",
       [](Rig& r) {
         auto& wait = r.Run(new WaitSession(1));
         // The timer needs a running event loop, which the wait supplies. Only after the end does
         // the late abort follow, and it must add no line.
         ASSERT_TRUE(QTest::qWaitFor([&] { return r.done > 0; }, 30000));
         wait.Abort("late");
       },
       {"[wait session] begin wait session: 1ms", "[wait session] wait session done"}},
      {"pause cut short",
       [](Rig& r) { r.Run(new WaitSession(60 * 60 * 1000)).Abort("stopped"); },
       {"[wait session] begin wait session: 3600000ms",
        "[wait session] wait session abort: stopped"}},
  };
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    // Created after the rig and before the play, so the lines of the whole session, from its begin
    // line on, are caught.
    DebugLog log;
    c.play(rig);
    QStringList lines;
    for (const QString& line : log.Lines()) {
      // Keeps only the two session prefixes, so messages from other parts of the program cannot
      // disturb the exact comparison.
      if (line.startsWith("[drivara session]") || line.startsWith("[wait session]")) lines << line;
    }
    EXPECT_EQ(lines, c.lines);
  }
}

}  // namespace
