/*
 * Runs sessions against one hub, one at a time and in the order given. RunSessions queues them,
 * and each done signal begins the next, while an abort drops the rest and is passed on as
 * SigAbort. Sessions that are done stay in finished_, so their results can be read until
 * DeleteFinished or an abort. FindEquipment has to succeed before WatchEquipments, which takes the
 * place of the manager's listener to notice the loss of the hub.
 */
#include "tools/equipment_operator.h"

#include <QPointer>
#include <vector>

#include "tools/abstract_session.h"

using tlcore::comm::Equipment;
using tlcore::comm::EquipmentsManager;

EquipmentOperator::EquipmentOperator(QObject* parent, EquipmentsManager* manager)
    : QObject(parent), manager_(manager ? manager : EquipmentsManager::GetInstance()) {}

EquipmentOperator::~EquipmentOperator() {
  if (AbstractSession* running = current_) {
    // Reaches OnSessionAbort, which deletes the queue.
    running->Abort(QString());
    // Abort does nothing on a session that is not hooked, so no signal arrives and current_ is
    // unchanged. The session is then collected here to be deleted with the rest.
    if (current_ == running) finished_.append(running);
    current_ = nullptr;
  }
  StopWatching();
  finished_ += pending_;
  pending_.clear();
  DeleteFinished();
}

bool EquipmentOperator::FindEquipment() {
  // Cleared first, so a failed search leaves null and not the hub of an earlier one. The first
  // match wins.
  equipment_ = nullptr;
  if (!manager_) return false;
  std::vector<Equipment*> equipments;
  manager_->GetEquipments(equipments);
  // Only a Kinode Pro hub's helper takes the commands of these tools.
  for (Equipment* equipment : equipments) {
    if (equipment && equipment->GetConnectionType() == 2 &&
        equipment->family == tlcore::comm::kDrivaraFamily) {
      equipment_ = equipment;
      return true;
    }
  }
  return false;
}

bool EquipmentOperator::WatchEquipments() {
  if (!equipment_ || !manager_) return false;
  // A second call must not save again: the operator would become its own predecessor and pass a
  // loss on to itself.
  if (watching_) return true;
  savedEquipmentsDelegate_ = manager_->GetEquipmentsDelegate();
  manager_->SetEquipmentsDelegate(this);
  watching_ = true;
  return true;
}

EquipmentsManager::IEquipmentsDelegate* EquipmentOperator::StopWatching() {
  if (!watching_) return nullptr;
  watching_ = false;
  manager_->SetEquipmentsDelegate(savedEquipmentsDelegate_);
  // Handed back so that OnEquipmentLost can still notify the listener after the member has been
  // cleared.
  EquipmentsManager::IEquipmentsDelegate* restored = savedEquipmentsDelegate_;
  savedEquipmentsDelegate_ = nullptr;
  return restored;
}

void EquipmentOperator::RunSession(AbstractSession* session) { RunSessions({session}); }

void EquipmentOperator::RunSessions(std::initializer_list<AbstractSession*> sessions) {
  for (AbstractSession* session : sessions) {
    if (!session) continue;
    // Connected before Begin: a session may end inside it.
    connect(session, &AbstractSession::SigSessionDone, this, &EquipmentOperator::OnSessionDone);
    connect(session, &AbstractSession::SigSessionAbort, this, &EquipmentOperator::OnSessionAbort);
    pending_.append(session);
  }
  // While a session is current, new ones just wait behind it. This lets a done handler queue
  // follow-up work before the operator moves on.
  if (!current_ && !pending_.isEmpty()) BeginNext();
}

void EquipmentOperator::BeginNext() {
  // Needs a non-empty queue. current_ is set before Begin because the session may end inside it,
  // and the handlers for done and abort file away whatever current_ points to.
  current_ = pending_.takeFirst();
  current_->Begin();
}

void EquipmentOperator::AbortSessions(const QString& text) {
  if (current_) {
    // The abort signal leads to OnSessionAbort, which clears the queue and emits SigAbort. With
    // nothing running, the queue is dropped without a signal.
    current_->Abort(text);
    return;
  }
  finished_ += pending_;
  pending_.clear();
  DeleteFinished();
}

void EquipmentOperator::DeleteFinished() {
  // Works on a copy with the member already emptied, so that a call made from a session's
  // destructor cannot delete the same sessions twice.
  const QVector<AbstractSession*> finished = finished_;
  finished_.clear();
  qDeleteAll(finished);
}

void EquipmentOperator::OnSessionDone() {
  // Kept and not deleted: the session is still inside its own signal, and later handlers may read
  // its results.
  if (current_) finished_.append(current_);
  current_ = nullptr;
  if (!pending_.isEmpty()) BeginNext();
}

void EquipmentOperator::OnSessionAbort(const QString& error_string) {
  auto* aborting = qobject_cast<AbstractSession*>(sender());
  if (current_) finished_.append(current_);
  current_ = nullptr;
  finished_ += pending_;
  pending_.clear();
  // The session that aborts is still inside its own Abort: it goes once its signal has returned.
  const QVector<AbstractSession*> finished = finished_;
  finished_.clear();
  for (AbstractSession* session : finished) {
    if (session == aborting) {
      session->deleteLater();
    } else {
      delete session;
    }
  }
  // Emitted last, when the queue is empty and no session is current, so a receiver can start new
  // sessions from it.
  emit SigAbort(error_string);
}

void EquipmentOperator::OnEquipmentLost(Equipment* equipment) {
  if (!watching_ && equipment != equipment_) return;
  if (equipment != equipment_) {
    // Not ours: the listener the operator replaced must still learn of it.
    if (savedEquipmentsDelegate_) savedEquipmentsDelegate_->OnEquipmentLost(equipment);
    return;
  }
  // Noted before the old listener is called, since that call may end the session. A hooked session
  // hears of the loss first, passes it here after unhooking, and then emits its own abort, which
  // becomes SigAbort. The flag prevents a second SigAbort for the same loss.
  const bool sessionRunning = current_ != nullptr;
  EquipmentsManager::IEquipmentsDelegate* restored = StopWatching();
  equipment_ = nullptr;
  // The restored listener may delete the operator; the guarded pointer then turns null and no
  // member is touched again.
  QPointer<EquipmentOperator> alive(this);
  if (restored) restored->OnEquipmentLost(equipment);
  if (!alive) return;
  if (current_) {
    // A session that waits would go on to the queued ones, which name the lost equipment.
    current_->Abort(tr("Equipment lost!"));
  } else if (!sessionRunning) {
    emit SigAbort(tr("Equipment lost!"));
  }
}
