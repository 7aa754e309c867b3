// The compass data collector on a scripted hub, with the samples pushed from a thread of the
// test's own as the helper's I/O thread does: which samples it keeps, how it reads the hub's
// unsigned counts, and how it lets go of the listener and asks for the stop on each road out.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <array>
#include <thread>
#include <vector>

#include "debug_log.h"
#include "scripted_equipment.h"
#include "tools/compass_data_collector.h"

namespace {

using namespace toolstest;
using drivara::CompassDataCollector2;
using drivara::CompassDataListener;

// Pushes samples through the process-wide listener from a second thread and delivers the hub's
// results by hand on the test's own thread. A started collector is the listener's target, and it
// has to let go of that place on each way out, since the listener outlives the test. The rig takes
// the number of stops sent and the current target inside the signal handlers, because the same
// values read afterwards could not show what happened before the signal. Samples carry unsigned
// counts, as the listener takes them, while the collector hands them out signed.
struct Sample {
  std::uint8_t sensor;
  std::uint16_t x, y, z;
};

// Pushes the samples through the listener from another thread, as the device layer does.
void pushFromAThread(const std::vector<Sample>& samples) {
  std::thread pusher([&samples] {
    for (const Sample& s : samples)
      CompassDataListener::Instance().OnCompassData(s.sensor, s.x, s.y, s.z);
  });
  // Joining makes the delivery complete before the caller looks at the samples or finishes the
  // collection.
  pusher.join();
}

// A scripted hub, a manager of the test's own and one collector with its outcome.
struct Rig {
  // The empty port list keeps real devices out. The collector is created last, as it is given the
  // addresses of the equipment and the manager.
  explicit Rig(QVector<int> ids)
      : manager([] { return tlcore::comm::internal::PortList(); }),
        collector(new CompassDataCollector2(&equipment, ids, &manager)) {
    QObject::connect(collector, &AbstractSession::SigSessionDone, [this] { ++done; });
    QObject::connect(collector, &AbstractSession::SigSessionAbort, [this](const QString& text) {
      aborts << text;
      targetAtAbort = CompassDataListener::Instance().Target();
      stopsAtAbort = equipment.scripted->Count("StopCompassDataCollection");
    });
    QObject::connect(collector, &CompassDataCollector2::SigCollectionFinished, [this] {
      stopsAtFinished = equipment.scripted->Count("StopCompassDataCollection");
    });
  }
  // The destructor body runs before the members go, so the collector ends while its equipment and
  // manager still exist. Deleting null is harmless, which lets a test delete the collector early
  // and clear the pointer.
  ~Rig() { delete collector; }

  // Begun and started: the hub confirmed the stream (require 27).
  void Start() {
    collector->Begin();
    equipment.Deliver(result(27, 0));
  }
  int Stops() const { return equipment.scripted->Count("StopCompassDataCollection"); }

  tlcore::comm::EquipmentsManager manager;
  ScriptedEquipment equipment;
  CompassDataCollector2* collector;
  int done = 0;
  QStringList aborts;
  // A marker that is never dereferenced: it differs from null, so a null found here proves that
  // the abort slot ran and saw no target. The -1 values below serve the same purpose.
  CompassDataCollector2* targetAtAbort = reinterpret_cast<CompassDataCollector2*>(1);
  int stopsAtAbort = -1;
  int stopsAtFinished = -1;
};

TEST(CompassDataCollector, KeepsTheRequestedSensorsSamplesInOrderAsSignedCounts) {
  const struct {
    const char* what;
    std::vector<Sample> pushed;
    // Each requested sensor has an entry, even when nothing came for it; the size check below
    // catches an entry for a sensor that was not requested.
    std::map<std::uint8_t, QVector<short>> expected;
  } cases[] = {
      {"three samples of sensor 5",
       {{5, 1, 2, 3}, {5, 4, 5, 6}, {5, 7, 8, 9}},
       {{3, {}}, {5, {1, 2, 3, 4, 5, 6, 7, 8, 9}}}},
      {"an unrequested sensor is dropped, a silent one keeps an empty list",
       {{9, 10, 11, 12}, {3, 1, 1, 1}},
       {{3, {1, 1, 1}}, {5, {}}}},
      {"the hub's unsigned counts read as signed",
       {{5, 65535, 32768, 32767}},
       {{3, {}}, {5, {-1, -32768, 32767}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig({3, 5});
    rig.Start();
    EXPECT_EQ(CompassDataListener::Instance().Target(), rig.collector);
    EXPECT_EQ(rig.equipment.scripted->Count("StartCompassDataCollection"), 1);
    pushFromAThread(c.pushed);
    rig.collector->FinishCollection();
    const CompassDataCollector2::Samples& samples = rig.collector->GetSamples();
    ASSERT_EQ(samples.size(), static_cast<int>(c.expected.size()));
    for (const auto& e : c.expected) {
      ASSERT_TRUE(samples.contains(e.first)) << int(e.first);
      EXPECT_EQ(samples.value(e.first), e.second) << int(e.first);
    }
  }
}

TEST(CompassDataCollector, AfterFinishNothingIsStoredAndTheStopPrecedesTheReaders) {
  Rig rig({5});
  rig.Start();
  pushFromAThread({{5, 1, 2, 3}});
  rig.collector->FinishCollection();
  EXPECT_EQ(rig.stopsAtFinished, 1) << "the collector's own receiver runs first";
  EXPECT_EQ(CompassDataListener::Instance().Target(), nullptr);
  pushFromAThread({{5, 4, 5, 6}});  // on its way before the stop took effect
  // The late sample is dropped because the listener has no target any more, so the readers' list
  // cannot change after the finish.
  EXPECT_EQ(rig.collector->GetSamples().value(5), (QVector<short>{1, 2, 3}));
  EXPECT_EQ(rig.done, 0) << "waits for the stop's confirmation";
  rig.equipment.Deliver(result(28, 0));
  EXPECT_EQ(rig.done, 1);
  EXPECT_TRUE(rig.aborts.isEmpty());
  EXPECT_EQ(rig.equipment.GetDelegate(), nullptr) << "the listener it borrowed is back";
}

TEST(CompassDataCollector, AFailedResultAbortsWithTheFilledTextAndAsksNoStop) {
  // Result 14 aborts although its code is 0, because the operation is wrong. The code is printed
  // as a signed 32-bit number, so 4294967295 reads -1.
  const struct {
    const char* what;
    bool finishFirst;  // the collection finished (its stop sent) before the result
    std::uint32_t require, code;
    const char* text;
  } cases[] = {
      {"the start refused", false, 27, 5,
       "[collect compass data] Invalid result code, type: 1, require code: 27, result code: 5"},
      {"the stop failed", true, 28, 4294967295u,
       "[collect compass data] Invalid result code, type: 1, require code: 28, result code: -1"},
      {"another operation's result", false, 14, 0,
       "[collect compass data] Invalid result code, type: 1, require code: 14, result code: 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DebugLog log;
    Rig rig({5});
    rig.collector->Begin();
    // The start is not confirmed in these cases; finishing still sends the stop, which is the one
    // counted below.
    if (c.finishFirst) rig.collector->FinishCollection();
    rig.equipment.Deliver(result(c.require, c.code));
    ASSERT_EQ(rig.aborts, QStringList{c.text});
    EXPECT_EQ(rig.Stops(), c.finishFirst ? 1 : 0) << "no stop of its own on this road";
    EXPECT_EQ(rig.targetAtAbort, nullptr);
    EXPECT_EQ(log.Starting("[drivara session] collect compass data abort: ").size(), 1);
  }
}

TEST(CompassDataCollector, AnEarlierCollectionsStopConfirmationDoesNotEndThisOne) {
  Rig rig({5});
  rig.Start();
  // The collector has not asked for its own stop yet, so this confirmation cannot be its own and
  // is passed over. The same result ends it further down, once the finish has sent the stop.
  rig.equipment.Deliver(result(28, 0));  // a cancelled collection's stop, confirmed late
  EXPECT_EQ(rig.done, 0);
  EXPECT_TRUE(rig.aborts.isEmpty());
  EXPECT_EQ(CompassDataListener::Instance().Target(), rig.collector);
  pushFromAThread({{5, 1, 2, 3}});
  rig.collector->FinishCollection();
  rig.equipment.Deliver(result(28, 0));
  EXPECT_EQ(rig.done, 1);
  EXPECT_EQ(rig.collector->GetSamples().value(5), (QVector<short>{1, 2, 3}));
}

TEST(CompassDataCollector, AbortWhileCollectingStopsTheStreamAndLetsGoBeforeItReports) {
  Rig rig({5});
  rig.Start();
  pushFromAThread({{5, 1, 2, 3}});
  rig.collector->Abort("User cancel");
  EXPECT_EQ(rig.aborts, QStringList{"User cancel"});
  // Both values were taken inside the abort slot, so they show that the stop had been sent and the
  // target cleared before the signal went out.
  EXPECT_EQ(rig.stopsAtAbort, 1);
  EXPECT_EQ(rig.targetAtAbort, nullptr);
  rig.collector->Abort("again");  // ended: nothing more
  EXPECT_EQ(rig.aborts.size(), 1);
  EXPECT_EQ(rig.Stops(), 1);
}

TEST(CompassDataCollector, TheDeviceLayerIsHandedTheListenerAndADeletedCollectorIsNoTarget) {
  Rig rig({5});
  rig.Start();
  // The device layer holds the listener and not the collector, so a sample that arrives after the
  // collector's deletion still meets a living object.
  EXPECT_EQ(rig.equipment.scripted->compassDelegate, &CompassDataListener::Instance());
  delete rig.collector;
  // Without this the rig's destructor would delete the collector a second time.
  rig.collector = nullptr;
  EXPECT_EQ(CompassDataListener::Instance().Target(), nullptr);
  pushFromAThread({{5, 1, 2, 3}});  // dropped, harmlessly
}

}  // namespace
