// The base of the device procedures: it picks the serial Kinode Pro hub to work on, watches the
// equipment manager for its loss, and runs command sessions strictly one at a time from a queue.
// Every session handed to it is its own from then on; the first failure of any of them drops the
// rest of the queue and is reported once, with the session's text, as SigAbort.
//
//   if (!FindEquipment()) ...;                 // no serial Drivara hub
//   WatchEquipments();                        // the operator is the manager's listener now
//   RunSessions({new drivara::QueryFreqSession(GetEquipment(), GetEquipmentsManager()), ...});
//   ...                                       // the caller listens to its last session itself
//   DeleteFinished();                         // once it has read the results
//
// While watching, the operator (or the session running, for its time) is the manager's only
// equipments listener: equipments that appear meanwhile are not announced to the listener it
// replaced, but every loss is passed on to it.
//
// Threads: the GUI thread only; sessions report there through direct connections.
#pragma once

#include <QObject>
#include <QString>
#include <QVector>
#include <initializer_list>

#include "tlcore/comm/equipment/equipment.h"
#include "tlcore/comm/manager/equipments_manager.h"

class AbstractSession;

class EquipmentOperator : public QObject,
                          public tlcore::comm::EquipmentsManager::IEquipmentsDelegate {
  Q_OBJECT

 public:
  // `manager` lists the equipments to work on: the process-wide manager when null.
  explicit EquipmentOperator(QObject* parent = nullptr,
                             tlcore::comm::EquipmentsManager* manager = nullptr);
  // Aborts the running session (with an empty text), puts the manager's listener back and deletes
  // every session.
  ~EquipmentOperator() override;

  // Forgets the equipment, then keeps the first serial equipment of the Drivara family (2) the
  // manager lists; false when there is none.
  bool FindEquipment();
  // False without an equipment; true at once while watching; otherwise installs the operator as
  // the manager's equipments listener in place of the current one.
  bool WatchEquipments();
  // Takes the session; begins it at once when idle, else queues it.
  void RunSession(AbstractSession* session);
  // Aborts the running session with the text (reported by SigAbort); when idle, deletes the queued
  // and finished sessions without a signal.
  void AbortSessions(const QString& text);
  void DeleteFinished();

  tlcore::comm::Equipment* GetEquipment() const { return equipment_; }
  tlcore::comm::EquipmentsManager* GetEquipmentsManager() const { return manager_; }

 signals:
  void SigAbort(const QString& error_string);

 protected:
  // Takes the sessions as one procedure: all are queued before the first begins, so that a session
  // ending inside its own Begin drops the rest, none of which has begun.
  void RunSessions(std::initializer_list<AbstractSession*> sessions);
  // The equipment to work on, for a subclass that found it by other means than FindEquipment.
  void UseEquipment(tlcore::comm::Equipment* equipment) { equipment_ = equipment; }
  // The session running now; null when idle.
  AbstractSession* CurrentSession() const { return current_; }

 private slots:
  void OnSessionDone();
  void OnSessionAbort(const QString& error_string);
  void OnEquipmentLost(tlcore::comm::Equipment* equipment) override;

 private:
  void BeginNext();
  // Puts the manager's listener back when watching.
  tlcore::comm::EquipmentsManager::IEquipmentsDelegate* StopWatching();

  AbstractSession* current_ = nullptr;
  QVector<AbstractSession*> pending_;   // in run order
  QVector<AbstractSession*> finished_;  // awaiting deletion
  tlcore::comm::Equipment* equipment_ = nullptr;
  tlcore::comm::EquipmentsManager::IEquipmentsDelegate* savedEquipmentsDelegate_ = nullptr;
  bool watching_ = false;
  tlcore::comm::EquipmentsManager* manager_;
};
