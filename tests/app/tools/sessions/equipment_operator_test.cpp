// The equipment operator: sessions one at a time from its queue, the first failure dropping the
// rest, the manager's listener taken and given back, and its equipment's loss.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <memory>
#include <string>
#include <vector>

#include "scripted_equipment.h"
#include "tlcore/comm/discovery/port_watcher.h"
#include "tools/drivara_sessions.h"
#include "tools/equipment_operator.h"
#include "tools/wait_session.h"

namespace {

using namespace toolstest;
using tlcore::comm::EquipmentsManager;

using Journal = std::vector<std::string>;

// A session the test ends by hand; it notes its beginning and its deletion in a shared journal,
// which outlives every session that writes to it.
class StepSession : public AbstractSession {
 public:
  StepSession(std::string name, std::shared_ptr<Journal> journal)
      : name_(std::move(name)), journal_(std::move(journal)) {}
  ~StepSession() override { journal_->push_back("deleted " + name_); }
  // The journal entry comes before any end, so with endInBegin set the done signal is emitted
  // while the operator is still inside its call to Begin.
  void Begin() override {
    journal_->push_back("begin " + name_);
    running_ = true;
    if (endInBegin) Done();
  }
  // Silent unless the session is running: one still queued or already ended emits nothing. The
  // flag falls before the signal, so a slot that calls Abort again gets no second report.
  void Abort(const QString& text) override {
    if (!running_) return;
    running_ = false;
    emit SigSessionAbort(text);
  }
  void Done() {
    running_ = false;
    emit SigSessionDone();
  }
  bool endInBegin = false;

 private:
  std::string name_;
  std::shared_ptr<Journal> journal_;
  bool running_ = false;
};

class Listener : public EquipmentsManager::IEquipmentsDelegate {
 public:
  // Keeps the pointers in order of arrival and only compares them later, never following them.
  void OnEquipmentLost(Equipment* e) override { lost.push_back(e); }
  std::vector<Equipment*> lost;
};

// An operator on a scripted hub, a manager that lists nothing, and the operator's reports.
class OperatorRig : public EquipmentOperator {
 public:
  OperatorRig(EquipmentsManager* manager, Equipment* equipment)
      : EquipmentOperator(nullptr, manager) {
    UseEquipment(equipment);
    // The handle is kept because the lambda writes to aborts, a member that is destroyed before
    // the base's destructor runs.
    noted_ = connect(this, &EquipmentOperator::SigAbort,
                     [this](const QString& text) { aborts << text; });
  }
  // The base's destructor may still report, after this part is gone.
  ~OperatorRig() override { disconnect(noted_); }
  // The session is handed over as a bare pointer: the tests never delete it, and the operator does
  // so once it has been given it to run.
  StepSession* Step(const std::string& name) { return new StepSession(name, journalKept); }
  const Journal& journal() const { return *journalKept; }
  using EquipmentOperator::RunSessions;

  std::shared_ptr<Journal> journalKept = std::make_shared<Journal>();
  QStringList aborts;

 private:
  QMetaObject::Connection noted_;
};

// The tests run no event loop, so what deleteLater has posted waits until it is sent by hand; the
// null receiver means the events of every object.
void deleteDeferred() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Each test makes its operators as locals of its body, so they are destroyed while the equipment,
// the manager and the earlier listener still exist.
struct Fixture : ::testing::Test {
  Fixture() : manager([] { return tlcore::comm::internal::PortList(); }) {
    manager.SetEquipmentsDelegate(&previous);
  }
  ScriptedEquipment equipment;
  EquipmentsManager manager;
  Listener previous;
};

using EquipmentOperatorTest = Fixture;

TEST_F(EquipmentOperatorTest, RunsSessionsInOrderOneAtATime) {
  OperatorRig op(&manager, &equipment);
  StepSession* a = op.Step("A");
  StepSession* b = op.Step("B");
  StepSession* c = op.Step("C");
  op.RunSession(a);
  op.RunSession(b);
  op.RunSession(c);
  // The first session begins as soon as it is given to an idle operator; the other two wait in the
  // queue.
  EXPECT_EQ(op.journal(), Journal({"begin A"}));
  a->Done();
  EXPECT_EQ(op.journal(), Journal({"begin A", "begin B"}));
  b->Done();
  c->Done();
  EXPECT_EQ(op.journal(), Journal({"begin A", "begin B", "begin C"}));
  op.DeleteFinished();
  // Three beginnings and three deletions. Finished sessions are kept until DeleteFinished, which
  // is why the journal showed no deletion before it.
  EXPECT_EQ(op.journal().size(), 6u);
  EXPECT_TRUE(op.aborts.isEmpty());
}

TEST_F(EquipmentOperatorTest, AFailureDropsTheRestAndIsReportedOnce) {
  OperatorRig op(&manager, &equipment);
  StepSession* a = op.Step("A");
  StepSession* b = op.Step("B");
  op.RunSessions({a, b, op.Step("C")});
  a->Done();
  b->Abort("B failed");
  // C never began, so it has nothing to report, and B's own text is the single entry.
  EXPECT_EQ(op.aborts, QStringList{"B failed"});
  // A and C at once; B once its signal has returned.
  EXPECT_EQ(op.journal(), Journal({"begin A", "begin B", "deleted A", "deleted C"}));
  deleteDeferred();
  EXPECT_EQ(op.journal().back(), "deleted B");
  EXPECT_EQ(op.aborts.size(), 1);
}

// The operator has to be listening before it calls Begin. Otherwise A's end would go unheard and B
// would never start.
TEST_F(EquipmentOperatorTest, ASessionEndingInsideItsBeginIsSeen) {
  OperatorRig op(&manager, &equipment);
  StepSession* a = op.Step("A");
  a->endInBegin = true;
  op.RunSessions({a, op.Step("B")});
  EXPECT_EQ(op.journal(), Journal({"begin A", "begin B"}));

  // A procedure whose first session is refused at once begins none of the others.
  equipment.scripted->refused = {"ConfigAllSensorsCommunicationFrequency"};
  OperatorRig other(&manager, &equipment);
  other.RunSessions({new drivara::SwitchSensorsFreqSession(&equipment, 2449, &manager),
                     new drivara::SwitchHubFreqSession(&equipment, 2449, &manager)});
  EXPECT_EQ(other.aborts, QStringList{"Can not configure communication frequency channel"});
  EXPECT_EQ(equipment.scripted->Count("SwitchHubCommunicationFrequency"), 0);
  deleteDeferred();
}

TEST_F(EquipmentOperatorTest, AbortSessionsEndsTheRunningOneOrQuietlyDropsWhatIsLeft) {
  OperatorRig op(&manager, &equipment);
  StepSession* a = op.Step("A");
  op.RunSessions({a, op.Step("B")});
  op.AbortSessions("cancelled");
  EXPECT_EQ(op.aborts, QStringList{"cancelled"});
  deleteDeferred();
  // B, still queued, goes at once. A is in the midst of emitting its abort, so its deletion is
  // deferred and comes last.
  EXPECT_EQ(op.journal(), Journal({"begin A", "deleted B", "deleted A"}));

  // Idle, with finished sessions not yet deleted: they go, and nothing is said.
  OperatorRig idle(&manager, &equipment);
  StepSession* c = idle.Step("C");
  idle.RunSession(c);
  c->Done();
  idle.AbortSessions("nobody listens");
  EXPECT_EQ(idle.journal(), Journal({"begin C", "deleted C"}));
  EXPECT_TRUE(idle.aborts.isEmpty());
}

TEST_F(EquipmentOperatorTest, WatchingNeedsAnEquipmentAndTakesTheListenerOnce) {
  {
    OperatorRig op(&manager, nullptr);
    EXPECT_FALSE(op.WatchEquipments());
    EXPECT_EQ(manager.GetEquipmentsDelegate(), &previous);
    // The manager lists nothing: no equipment to find.
    EXPECT_FALSE(op.FindEquipment());
    EXPECT_EQ(op.GetEquipment(), nullptr);
  }
  {
    OperatorRig op(&manager, &equipment);
    EXPECT_TRUE(op.WatchEquipments());
    // The second call must not save the operator itself as the listener to restore, or the check
    // after this block would not find the earlier one.
    EXPECT_TRUE(op.WatchEquipments());
    EXPECT_EQ(manager.GetEquipmentsDelegate(),
              static_cast<EquipmentsManager::IEquipmentsDelegate*>(&op));
  }
  EXPECT_EQ(manager.GetEquipmentsDelegate(), &previous);
}

TEST_F(EquipmentOperatorTest, DestroyedWhileASessionRunsItAbortsItAndGivesEverythingBack) {
  QStringList aborts;
  {
    OperatorRig op(&manager, &equipment);
    ASSERT_TRUE(op.WatchEquipments());
    // A connection of its own, writing to a list outside the block: the rig cuts its usual one on
    // destruction, and the report expected here comes after that.
    QObject::connect(&op, &EquipmentOperator::SigAbort,
                     [&aborts](const QString& text) { aborts << text; });
    op.RunSessions({new drivara::QueryFreqSession(&equipment, &manager),
                    new drivara::SleepSession(&equipment, &manager)});
    // One object serves both the manager and the equipment as listener, so the cast goes sideways
    // from one interface to the other.
    EXPECT_EQ(equipment.GetDelegate(),
              dynamic_cast<Equipment::IDelegate*>(manager.GetEquipmentsDelegate()));
  }
  // Exactly one report, with a null text. The sleep behind the query was never sent, as the calls
  // below show.
  EXPECT_EQ(aborts, QStringList{QString()});
  EXPECT_EQ(manager.GetEquipmentsDelegate(), &previous);
  EXPECT_EQ(equipment.GetDelegate(), nullptr);
  EXPECT_EQ(equipment.scripted->calls, std::vector<std::string>{"QueryHubCommunicationFrequency"});
  deleteDeferred();
}

TEST_F(EquipmentOperatorTest, ItsEquipmentLostWhileIdleIsReportedAndPassedOn) {
  OperatorRig op(&manager, &equipment);
  ASSERT_TRUE(op.WatchEquipments());
  ScriptedEquipment other;
  manager.GetEquipmentsDelegate()->OnEquipmentLost(&other);
  EXPECT_TRUE(op.aborts.isEmpty());
  // The listener is fetched anew for each loss: after this one the operator has stepped down and
  // the manager holds the earlier listener again.
  manager.GetEquipmentsDelegate()->OnEquipmentLost(&equipment);
  EXPECT_EQ(op.aborts, QStringList{"Equipment lost!"});
  EXPECT_EQ(op.GetEquipment(), nullptr);
  EXPECT_EQ(manager.GetEquipmentsDelegate(), &previous);
  // The listener it had replaced hears of both losses.
  EXPECT_EQ(previous.lost, (std::vector<Equipment*>{&other, &equipment}));
}

TEST_F(EquipmentOperatorTest, ItsEquipmentLostDuringAPauseDropsTheSessionsThatNameIt) {
  OperatorRig op(&manager, &equipment);
  ASSERT_TRUE(op.WatchEquipments());
  // An hour's pause cannot end during the test, so the loss surely arrives while the wait is
  // running and the query is still queued.
  op.RunSessions(
      {new WaitSession(60 * 60 * 1000), new drivara::QueryFreqSession(&equipment, &manager)});
  manager.GetEquipmentsDelegate()->OnEquipmentLost(&equipment);
  // The wait was given no equipment, so this text is the operator's own, with its exclamation
  // mark; a running query's abort reads without one.
  EXPECT_EQ(op.aborts, QStringList{"Equipment lost!"});
  EXPECT_TRUE(equipment.scripted->calls.empty());
  EXPECT_EQ(previous.lost, std::vector<Equipment*>{&equipment});
  deleteDeferred();
}

TEST_F(EquipmentOperatorTest, ItsEquipmentLostDuringASessionIsTheSessionsAbort) {
  OperatorRig op(&manager, &equipment);
  ASSERT_TRUE(op.WatchEquipments());
  op.RunSessions({new drivara::QueryFreqSession(&equipment, &manager),
                  new drivara::SleepSession(&equipment, &manager)});
  manager.GetEquipmentsDelegate()->OnEquipmentLost(&equipment);
  // The session's wording, and only once: the operator adds no report of its own for the same
  // loss.
  EXPECT_EQ(op.aborts, QStringList{"Equipment lost"});
  EXPECT_EQ(manager.GetEquipmentsDelegate(), &previous);
  EXPECT_EQ(previous.lost, std::vector<Equipment*>{&equipment});
  EXPECT_EQ(equipment.scripted->calls, std::vector<std::string>{"QueryHubCommunicationFrequency"});
  deleteDeferred();
}

}  // namespace
