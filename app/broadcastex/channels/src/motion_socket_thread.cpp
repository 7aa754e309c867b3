/*
 * Runs the broadcast socket pipes on a thread of their own, which is also the thread its slots
 * execute in. Signals carry settings, frames, close requests and actor changes over to it, so the
 * pipe pointers and receiver lists are touched by one thread and need no lock. A settings message
 * creates, reopens or deletes a pipe, and frames then fan out to the receivers registered by those
 * settings. Actor callbacks travel the same way, as a fresh list of ids and names. Before the
 * object goes, the quit signal has to tear down the pipes while the event loop still runs.
 */
#include "broadcastex/motion_socket_thread.h"

#include <algorithm>

#include "tlcore/solver/actor.h"

MotionSocketThread::MotionSocketThread(tlcore::solver::ActorsManager* actors,
                                       AdvBvhActorDirectory* directory)
    : actors_(actors), directory_(directory) {
  // A QThread object belongs to the thread that created it; without this move the queued slots
  // would run there and not in the new thread.
  moveToThread(this);
  if (actors_ != nullptr) {
    actors_->AddDelegate(this);
    listening_ = true;
  }
  // A blocking emit returns only after the slot has run, so the caller can rely on the pipe being
  // open, closed or deleted. Emitting one of these from this thread itself would deadlock.
  const auto blocking = Qt::BlockingQueuedConnection;
  connect(this, &MotionSocketThread::sigToQuitThread, this,
          &MotionSocketThread::slotOnThreadFinished, blocking);
  connect(this, &MotionSocketThread::sigToPostBvhSettingsInfo, this,
          &MotionSocketThread::slotOnPostBvhSettingsInfo, blocking);
  connect(this, &MotionSocketThread::sigToPostCalcSettingsInfo, this,
          &MotionSocketThread::slotOnPostCalcSettingsInfo, blocking);
  connect(this, &MotionSocketThread::sigToPostActionSettingsInfo, this,
          &MotionSocketThread::slotOnPostActionSettingsInfo, blocking);
  connect(this, &MotionSocketThread::sigToPostAdvBvhSettingsInfo, this,
          &MotionSocketThread::slotOnPostAdvBvhSettingsInfo, blocking);
  // Frame data uses the default connection: emitted from another thread it is queued and the
  // emitter goes on at once, which is why queued copies are counted.
  connect(this, &MotionSocketThread::sigToPostBvhData, this,
          &MotionSocketThread::slotOnPostBvhData);
  connect(this, &MotionSocketThread::sigToPostCalcData, this,
          &MotionSocketThread::slotOnPostCalcData);
  connect(this, &MotionSocketThread::sigToPostActionData, this,
          &MotionSocketThread::slotOnPostActionData);
  connect(this, &MotionSocketThread::sigToPostActorListChanged, this,
          &MotionSocketThread::slotOnPostActorListChanged, blocking);
  connect(this, &MotionSocketThread::sigToPostBeginRestart, this,
          &MotionSocketThread::slotOnPostBeginRestart, blocking);
  connect(this, &MotionSocketThread::sigToBvhIsNeedClosed, this,
          &MotionSocketThread::slotOnBvhIsNeedClosed, blocking);
  connect(this, &MotionSocketThread::sigToAdvBvhIsNeedClosed, this,
          &MotionSocketThread::slotOnAdvBvhIsNeedClosed, blocking);
  connect(this, &MotionSocketThread::sigToCalcIsNeedClosed, this,
          &MotionSocketThread::slotOnCalcIsNeedClosed, blocking);
  connect(this, &MotionSocketThread::sigToActionIsNeedClosed, this,
          &MotionSocketThread::slotOnActionIsNeedClosed, blocking);
  connect(this, &QThread::started, this, &MotionSocketThread::slotOnThreadStarted);
  // Started last, so that every connection exists before the event loop can deliver anything.
  start(QThread::InheritPriority);
}

MotionSocketThread::~MotionSocketThread() {
  // Leaves the delegate list first, so no actor callback reaches an object whose thread is ending.
  // The wait is needed because a QThread must not be destroyed while it runs.
  stopListeningToActors();
  quit();
  wait();
}

void MotionSocketThread::stopListeningToActors() {
  if (listening_) actors_->RemoveDelegate(this);
  listening_ = false;
}

// Takes a place in the queue before a frame is copied; each data slot gives one back. fetch_add
// returns the old count, so a caller that finds kMaxQueuedCopies - 1 gets the last place, and one
// that finds kMaxQueuedCopies undoes its increment and counts a drop.
bool MotionSocketThread::reserveCopy() {
  if (queued_.fetch_add(1) >= kMaxQueuedCopies) {
    queued_.fetch_sub(1);
    dropped_.fetch_add(1);
    return false;
  }
  return true;
}

// Encoders are made on first use and shared by the BVH and calculation pipes. The thread keeps
// ownership; pipes get a bare pointer, so an encoder has to outlive them.
IMotionSocketEncoder* MotionSocketThread::encoderFor(int blockType) {
  if (blockType == 0) {
    if (!binary_) binary_ = std::make_unique<VTMotionSocketBinaryEncoder>();
    return binary_.get();
  }
  if (blockType == 1) {
    if (!text_) text_ = std::make_unique<VTMotionSocketTextEncoder>();
    return text_.get();
  }
  return nullptr;  // such a pipe sends nothing
}

// The targets are handed over ahead of the open call, so the pipe already has them when it opens.
template <typename Pipe>
void MotionSocketThread::openPipe(Pipe* pipe, const SettingsParam& param) {
  pipe->setUdpTargets(param.targets);
  pipe->open(param.protocol, param.local);
}

void MotionSocketThread::removeReceiver(IBvhFrameDelegate* receiver) {
  bvhReceivers_.erase(std::remove(bvhReceivers_.begin(), bvhReceivers_.end(), receiver),
                      bvhReceivers_.end());
}

// A second open message reuses the existing pipe and its single entry in the receiver list, so a
// change of port or encoder never makes frames go out twice.
void MotionSocketThread::slotOnPostBvhSettingsInfo(const SettingsParam& param) {
  if (param.open) {
    if (bvh_ == nullptr) {
      bvh_ = new VTBvhSocketPipe();
      bvhReceivers_.push_back(bvh_);
    }
    bvh_->setEncoder(encoderFor(param.blockType));
    openPipe(bvh_, param);
  } else if (bvh_ != nullptr) {
    // Out of the list before the delete, or the next frame would be handed to a dangling pointer.
    removeReceiver(bvh_);
    delete bvh_;
    bvh_ = nullptr;
  }
}

void MotionSocketThread::slotOnPostCalcSettingsInfo(const SettingsParam& param) {
  if (param.open) {
    if (calc_ == nullptr) {
      calc_ = new VTQvxSocketPipe();
      calcReceivers_.push_back(calc_);
    }
    calc_->setEncoder(encoderFor(param.blockType));
    openPipe(calc_, param);
  } else if (calc_ != nullptr) {
    calcReceivers_.erase(std::remove(calcReceivers_.begin(), calcReceivers_.end(), calc_),
                         calcReceivers_.end());
    delete calc_;
    calc_ = nullptr;
  }
}

// The action pipe takes ready text, so it has neither an encoder nor an entry in a receiver list.
void MotionSocketThread::slotOnPostActionSettingsInfo(const SettingsParam& param) {
  if (param.open) {
    if (action_ == nullptr) action_ = new VTMotionSocketPipe();
    openPipe(action_, param);
  } else if (action_ != nullptr) {
    delete action_;
    action_ = nullptr;
  }
}

void MotionSocketThread::slotOnPostAdvBvhSettingsInfo(const SettingsParam& param) {
  if (param.open) {
    if (advBvh_ == nullptr) {
      advBvh_ = new VTAdvBvhSocketPipe(directory_);
      // Joins the same list as the plain BVH pipe; with both open, each frame goes to both in the
      // order they were created.
      bvhReceivers_.push_back(advBvh_);
    }
    openPipe(advBvh_, param);
  } else if (advBvh_ != nullptr) {
    removeReceiver(advBvh_);
    delete advBvh_;
    advBvh_ = nullptr;
  }
}

void MotionSocketThread::slotOnPostBvhData(const QByteArray& frame, unsigned int actorTag) {
  // The place is given back even when no receiver is registered; otherwise the count would creep
  // up to the limit and block all later frames.
  queued_.fetch_sub(1);
  for (IBvhFrameDelegate* receiver : bvhReceivers_)
    receiver->onBvhFrame(frame.constData(), frame.size(), actorTag);
}

void MotionSocketThread::slotOnPostCalcData(const QByteArray& frame) {
  queued_.fetch_sub(1);
  for (IQvxFrameDelegate* receiver : calcReceivers_)
    receiver->onQvxFrame(frame.constData(), frame.size());
}

void MotionSocketThread::slotOnPostActionData(const QByteArray& text) {
  queued_.fetch_sub(1);
  if (action_ != nullptr) action_->send(text);
}

void MotionSocketThread::slotOnPostActorListChanged(VTAdvBvhSocketPipe::ActorTagMapName* actors) {
  // Ownership of the list arrives with the signal, and it is freed here even when there is no pipe
  // to send it.
  std::unique_ptr<VTAdvBvhSocketPipe::ActorTagMapName> owned(actors);
  if (advBvh_ != nullptr) advBvh_->sendActorList(*owned);
}

// Closes the sockets but keeps the pipe objects and their registrations, so a later settings
// message can open them again.
void MotionSocketThread::slotOnPostBeginRestart() {
  if (bvh_ != nullptr) bvh_->close();
  if (calc_ != nullptr) calc_->close();
  if (action_ != nullptr) action_->close();
  if (advBvh_ != nullptr) advBvh_->close();
}

void MotionSocketThread::slotOnBvhIsNeedClosed() {
  if (bvh_ != nullptr) bvh_->close();
}

void MotionSocketThread::slotOnAdvBvhIsNeedClosed() {
  if (advBvh_ != nullptr) advBvh_->close();
}

void MotionSocketThread::slotOnCalcIsNeedClosed() {
  if (calc_ != nullptr) calc_->close();
}

void MotionSocketThread::slotOnActionIsNeedClosed() {
  if (action_ != nullptr) action_->close();
}

void MotionSocketThread::slotOnThreadFinished() {
  // Deleting here keeps the pipes' end in the thread that used them. Encoders go after the pipes
  // that point at them, and quit comes last because it ends the event loop this slot runs in.
  delete advBvh_;
  advBvh_ = nullptr;
  delete bvh_;
  bvh_ = nullptr;
  delete action_;
  action_ = nullptr;
  delete calc_;
  calc_ = nullptr;
  bvhReceivers_.clear();
  calcReceivers_.clear();
  binary_.reset();
  text_.reset();
  quit();
}

void MotionSocketThread::postActorList(tlcore::solver::ActorsManager* manager,
                                       tlcore::solver::Actor* skip, bool empty) {
  // The emit below blocks until the slot has run, so with no running thread to serve it the caller
  // would hang.
  if (!listening_ || !isRunning()) return;
  auto* list = new VTAdvBvhSocketPipe::ActorTagMapName();
  if (!empty && manager != nullptr) {
    for (int i = 0; i < manager->GetActorCount(); ++i) {
      tlcore::solver::Actor* actor = manager->GetActor(i);
      // An actor about to be removed may still be listed by the manager, so it is left out by
      // pointer.
      if (actor != skip) list->insert(actor->GetId(), QString::fromStdString(actor->GetName()));
    }
  }
  emit sigToPostActorListChanged(list);
}

void MotionSocketThread::OnActorAdded(tlcore::solver::Actor*,
                                      tlcore::solver::ActorsManager* manager) {
  postActorList(manager, nullptr, false);
}

void MotionSocketThread::OnActorsLoaded(tlcore::solver::ActorsManager* manager) {
  postActorList(manager, nullptr, false);
}

void MotionSocketThread::OnActorRemoving(tlcore::solver::Actor* actor,
                                         tlcore::solver::ActorsManager* manager) {
  postActorList(manager, actor, false);
}

void MotionSocketThread::OnAllActorsRemoving(tlcore::solver::ActorsManager* manager) {
  // The empty flag sends a list without entries and does not ask the manager, whatever it still
  // holds.
  postActorList(manager, nullptr, true);
}
