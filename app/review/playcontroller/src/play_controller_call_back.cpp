/*
 * Turns the play controller's delegate calls into Qt signals, passing on just the frame numbers,
 * so that widgets can follow playback through ordinary connections.
 */
#include "review/play_controller_call_back.h"

namespace ts = tlcore::solver;

// Registers for both kinds of notification; the destructor has to withdraw both, since the
// controller was handed a bare pointer to this object. The controller must outlive it.
PlayControllerCallBack::PlayControllerCallBack(QObject* parent, ts::PlayController* controller)
    : QObject(parent), controller_(controller) {
  controller_->AddDelegate(this);
  controller_->AddPlayingDelegate(this);
}

PlayControllerCallBack::~PlayControllerCallBack() {
  controller_->RemoveDelegate(this);
  controller_->RemovePlayingDelegate(this);
}

void PlayControllerCallBack::OnFileOpened(const std::string&, int, ts::PlayController* controller) {
  emit sigFileOpen(controller->GetTotalFrames());
}

void PlayControllerCallBack::OnFileClosed(int, ts::PlayController*) { emit sigFileClose(); }

void PlayControllerCallBack::OnPlay(ts::PlayController*) { emit sigPlay(); }

void PlayControllerCallBack::OnReversePlay(ts::PlayController*) { emit sigReversePlay(); }

void PlayControllerCallBack::OnPause(ts::PlayController*) { emit sigPause(); }

void PlayControllerCallBack::OnStop(ts::PlayController*) { emit sigStop(); }

void PlayControllerCallBack::OnPlaying(int position, int total, ts::PlayController*) {
  emit sigPlaying(position, total);
}
