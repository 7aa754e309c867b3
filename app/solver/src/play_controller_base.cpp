/*
 * Drives the library's playback of a raw data file through its global C functions. Those calls
 * carry no object or file handle, so nothing in them tells one controller from another. Progress
 * travels the other way: the constructor registers the object, and the library's callback passes
 * through the trampoline into OnPlayingProgress, which a derived class can define.
 */
#include "tlcore/solver/play_controller_base.h"

#include "CkLib.h"

namespace tlcore {
namespace solver {

RawPlayControllerBase::RawPlayControllerBase() {
  CkRegisterRawDataPlayingProgressHandle(this, &RawPlayControllerBase::PlayingProgressTrampoline);
}

RawPlayControllerBase::~RawPlayControllerBase() = default;

bool RawPlayControllerBase::Open(const std::string& path) {
  openResult_ = CkOpenRawDataFile(path.c_str());
  return openResult_ != 0;
}

void RawPlayControllerBase::Play() { CkRawDataPlayStart(); }

void RawPlayControllerBase::Pause() { CkRawDataPlayPause(); }

void RawPlayControllerBase::Stop() { CkRawDataPlayStop(); }

void RawPlayControllerBase::EnableReversePlay(bool reverse) {
  CkRawDataEnableReversePlay(reverse ? 1 : 0);
}

int RawPlayControllerBase::GetTotalFrames() { return CkRawDataPlayGetTotalFrames(); }

int RawPlayControllerBase::GetPlayingPosition() { return CkRawDataPlayGetPlayingPosition(); }

void RawPlayControllerBase::SetPlayingPosition(int frame) {
  CkRawDataPlaySetPlayingPosition(frame);
}

void RawPlayControllerBase::SetToNext() { CkRawDataPlaySetToNext(); }

void RawPlayControllerBase::SetToPrev() { CkRawDataPlaySetToPrev(); }

void RawPlayControllerBase::SetSpeed(float speed) { CkRawDataPlaySetSpeed(speed); }

void RawPlayControllerBase::Close() { CkCloseRawDataFile(); }

void RawPlayControllerBase::PlayingProgressTrampoline(void* self, int position, int total) {
  // The constructor registered a RawPlayControllerBase pointer, so the cast back from void* must
  // name exactly that class.
  static_cast<RawPlayControllerBase*>(self)->OnPlayingProgress(position, total);
}

}  // namespace solver
}  // namespace tlcore
