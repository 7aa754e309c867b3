// The play controller panel's ear on the play controller: registered as the controller's delegate
// and playing delegate, it re-emits each callback as a Qt signal and does nothing else.
//
// Threads: the controller calls it on whatever thread reports: the GUI thread for the user's
// actions, open and close, the raw-playback thread for the played frames and for the pause or
// loop at the end of the play range. Emitting is all it does there; the panel connects the
// signals queued, so it hears them on the GUI thread in the order they were emitted. The
// controller's mutex guards the registrations, so once the destructor has run no callback is
// under way or will come.
#pragma once

#include <QObject>

#include "tlcore/solver/play_controller.h"

class PlayControllerCallBack : public QObject,
                               public tlcore::solver::PlayController::IDelegate,
                               public tlcore::solver::PlayController::IPlayingDelegate {
  Q_OBJECT

 public:
  // Registers with the play controller, which must outlive it.
  PlayControllerCallBack(QObject* parent, tlcore::solver::PlayController* controller);
  ~PlayControllerCallBack() override;

  void OnFileOpened(const std::string& path, int kind,
                    tlcore::solver::PlayController* controller) override;
  void OnFileClosed(int reason, tlcore::solver::PlayController* controller) override;
  void OnPlay(tlcore::solver::PlayController* controller) override;
  void OnReversePlay(tlcore::solver::PlayController* controller) override;
  void OnPause(tlcore::solver::PlayController* controller) override;
  void OnStop(tlcore::solver::PlayController* controller) override;
  void OnPlaying(int position, int total, tlcore::solver::PlayController* controller) override;

 signals:
  void sigFileOpen(long totalFrame);
  void sigFileClose();
  void sigPlay();
  void sigReversePlay();
  void sigPause();
  void sigStop();
  void sigPlaying(long lPlayingPosition, long lFramesCount);

 private:
  tlcore::solver::PlayController* controller_;
};
