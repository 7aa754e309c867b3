// The thread that owns every broadcast socket and encoder. The broadcaster talks to it through
// the signals below only: frame and text copies arrive queued, settings, close and quit requests
// blocking queued from the GUI thread (which waits until the slot has run, so the slots never wait
// for the GUI thread). It also hears the actors manager, on the GUI thread, and passes actor-list
// changes to the AdvBvh pipe.
//
// Threads: the object lives on its own thread, where every slot runs one at a time; the pipes,
// encoders and receiver vectors are touched there only. The queued-copy counter is the one field
// the solving threads touch, atomically.
#pragma once

#include <QByteArray>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

#include "broadcastex/adv_bvh_socket_pipe.h"
#include "broadcastex/broadcast_types.h"
#include "broadcastex/motion_socket_pipe.h"
#include "tlcore/solver/actors_manager.h"

class MotionSocketThread : public QThread, public tlcore::solver::ActorsManager::IDelegate {
  Q_OBJECT

 public:
  // Frame and text copies queued to the thread beyond this are dropped and counted.
  static constexpr int kMaxQueuedCopies = 256;

  // Moves itself to its own thread, listens to `actors` (may be null) and starts. AdvBvh
  // requests go to `directory` (not owned; may be null).
  MotionSocketThread(tlcore::solver::ActorsManager* actors, AdvBvhActorDirectory* directory);
  // After sigToQuitThread: stops listening to the actors manager and waits for the thread.
  ~MotionSocketThread() override;

  // Solving thread: true when one more copy may be queued (and counts it), false when the
  // backlog is full (and counts the drop).
  bool reserveCopy();
  int droppedCopies() const { return dropped_.load(); }
  // GUI thread, before sigToQuitThread: no actor-list signal is sent from here on.
  void stopListeningToActors();

  // Test access, worker thread only (through a blocking call).
  VTBvhSocketPipe* bvhPipe() const { return bvh_; }
  VTQvxSocketPipe* calcPipe() const { return calc_; }
  VTAdvBvhSocketPipe* advBvhPipe() const { return advBvh_; }
  VTMotionSocketPipe* actionPipe() const { return action_; }

  // ActorsManager::IDelegate, GUI thread.
  void OnActorAdded(tlcore::solver::Actor*, tlcore::solver::ActorsManager*) override;
  void OnActorsLoaded(tlcore::solver::ActorsManager*) override;
  void OnActorRemoving(tlcore::solver::Actor* actor, tlcore::solver::ActorsManager*) override;
  void OnAllActorsRemoving(tlcore::solver::ActorsManager*) override;

 signals:
  void sigToQuitThread();
  void sigToPostBvhSettingsInfo(const SettingsParam& param);
  void sigToPostCalcSettingsInfo(const SettingsParam& param);
  void sigToPostActionSettingsInfo(const SettingsParam& param);
  void sigToPostAdvBvhSettingsInfo(const SettingsParam& param);
  void sigToPostBvhData(const QByteArray& frame, unsigned int actorTag);
  void sigToPostCalcData(const QByteArray& frame);
  void sigToPostActionData(const QByteArray& text);
  void sigToPostActorListChanged(VTAdvBvhSocketPipe::ActorTagMapName* actors);
  void sigToPostBeginRestart();
  void sigToBvhIsNeedClosed();
  void sigToAdvBvhIsNeedClosed();
  void sigToCalcIsNeedClosed();
  void sigToActionIsNeedClosed();

 private slots:
  void slotOnThreadFinished();
  void slotOnPostBvhSettingsInfo(const SettingsParam& param);
  void slotOnPostCalcSettingsInfo(const SettingsParam& param);
  void slotOnPostActionSettingsInfo(const SettingsParam& param);
  void slotOnPostAdvBvhSettingsInfo(const SettingsParam& param);
  void slotOnPostBvhData(const QByteArray& frame, unsigned int actorTag);
  void slotOnPostCalcData(const QByteArray& frame);
  void slotOnPostActionData(const QByteArray& text);
  void slotOnPostActorListChanged(VTAdvBvhSocketPipe::ActorTagMapName* actors);
  void slotOnPostBeginRestart();
  void slotOnBvhIsNeedClosed();
  void slotOnAdvBvhIsNeedClosed();
  void slotOnCalcIsNeedClosed();
  void slotOnActionIsNeedClosed();
  void slotOnThreadStarted() {}

 private:
  IMotionSocketEncoder* encoderFor(int blockType);
  void postActorList(tlcore::solver::ActorsManager* manager, tlcore::solver::Actor* skip,
                     bool empty);
  template <typename Pipe>
  void openPipe(Pipe* pipe, const SettingsParam& param);
  void removeReceiver(IBvhFrameDelegate* receiver);

  std::unique_ptr<VTMotionSocketBinaryEncoder> binary_;
  std::unique_ptr<VTMotionSocketTextEncoder> text_;
  VTQvxSocketPipe* calc_ = nullptr;
  VTBvhSocketPipe* bvh_ = nullptr;
  VTAdvBvhSocketPipe* advBvh_ = nullptr;
  VTMotionSocketPipe* action_ = nullptr;
  std::vector<IBvhFrameDelegate*> bvhReceivers_;
  std::vector<IQvxFrameDelegate*> calcReceivers_;

  tlcore::solver::ActorsManager* actors_;  // GUI thread only
  bool listening_ = false;                 // GUI thread only
  AdvBvhActorDirectory* directory_;
  std::atomic<int> queued_{0};
  std::atomic<int> dropped_{0};
};
