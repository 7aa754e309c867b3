#include "ck/session/data_play_raw.h"

#include <cctype>
#include <cstring>

#include "ck/session/avatar.h"
#include "ck/session/multi_avatar_manager.h"
#include "ck/session/stored_frame_budget.h"

namespace ck {

DataPlayRaw::DataPlayRaw(MultiAvatarManager& manager) : manager_(manager) {
  replayFramer_.SetReceiver(&manager);
}

DataPlayRaw::~DataPlayRaw() { Release(); }

void DataPlayRaw::Release() {
  const std::lock_guard<std::mutex> lifecycle(lifecycle_);
  // The library goes away: the player needs no new roles.
  CloseFile(false);
  const RoadHold road(manager_);
  frameStarts_.clear();
  reader_.Release();
}

Status DataPlayRaw::Open(const char* path) {
  const std::lock_guard<std::mutex> lifecycle(lifecycle_);
  if (manager_.RunningMode() != 1) return Status::Failure(kErrRunningModeFailed);
  // Read outside the road lock: a large file takes a while, and frames go on meanwhile.
  RawFileReader reader;
  std::vector<std::uint8_t> frameBytes;
  const Status read = reader.ReadHeader(path, &frameBytes);
  if (read.Code() == kErrAllocation) return read;
  // A recording whose stored frames would not fit is refused while the one open now stays; its
  // frames and bytes would be freed first.
  if (read.Ok() && !fitsInMemory(storedFramesNeed(reader.FrameLayout(), frameBytes),
                                 storedFramesHeld(manager_) + frameBytes_.capacity())) {
    return Status::Failure(kErrAllocation);
  }
  CloseFile(true);
  // The failure is the read's, found again once the recording open before is closed.
  if (!read.Ok()) return Status::Failure(read.Code());
  const RoadHold road(manager_);
  reader_ = std::move(reader);
  const RawFileInfo* info = reader_.Info();
  version_[0] = info->versionMajor;
  version_[1] = info->versionMinor;
  version_[2] = info->versionBuild;
  version_[3] = info->versionRevision;
  path_ = path;
  SetupAvatarsFromFile();
  frameBytes_ = std::move(frameBytes);
  if (frameBytes_.empty()) return Status::Failure(kErrNoRawData);
  return Status();
}

void DataPlayRaw::Close() {
  const std::lock_guard<std::mutex> lifecycle(lifecycle_);
  CloseFile(true);
}

void DataPlayRaw::CloseFile(bool rebindPlayer) {
  paused_ = 1;
  // The thread reads the frame bytes, the frame starts and the stored frames: it ends first,
  // joined before the road lock is taken.
  StopThread();
  const RoadHold road(manager_);
  frameBytes_.clear();
  frameBytes_.shrink_to_fit();
  path_.clear();
  total_ = kNoFrames;
  position_ = 0;
  lastPlayed_ = 0;
  positionShown_ = false;
  referenceAvatar_ = -1;
  frameStarts_.clear();
  manager_.FrameStates().ClearStoredFrames();
  if (!rebindPlayer) return;
  manager_.ResetPlayerRoles();
  manager_.RebindPlayer();
}

void DataPlayRaw::Play() { SetPaused(0); }

int DataPlayRaw::Pause() { return paused_.exchange(1) != 0 ? 1 : 0; }

void DataPlayRaw::UpdateFramePeriod() {
  const double speed = speed_.load();
  if (speed == 0) return;  // the period stays as it was
  const float step = 1.0f / static_cast<float>(frequency_.load());
  framePeriod_ = 1000.0 * step / speed;
}

void DataPlayRaw::SetSpeed(double speed) {
  speed_ = speed;
  UpdateFramePeriod();
}

void DataPlayRaw::SetFrequency(int hz) {
  if (hz <= 0) return;  // no frame period
  frequency_ = hz;
  UpdateFramePeriod();
}

unsigned DataPlayRaw::GetTotalFrames() { return IsPreCalculated() ? total_.load() : 0; }

unsigned DataPlayRaw::GetPlayingPosition() { return IsPreCalculated() ? lastPlayed_.load() : 0; }

void DataPlayRaw::SetPlayingProgressCallback(void* userData, ProgressCallback callback) {
  std::lock_guard<std::mutex> lock(callbackMutex_);
  playingProgress_ = {callback, userData};
}

void DataPlayRaw::SetLoadingProgressCallback(void* userData, ProgressCallback callback) {
  std::lock_guard<std::mutex> lock(callbackMutex_);
  loadingProgress_ = {callback, userData};
}

std::string DataPlayRaw::FcdPath() const {
  // The recording itself must never be overwritten: only a ".raw" ending is replaced.
  const std::string::size_type n = path_.size();
  if (n >= 4 && path_[n - 4] == '.' &&
      std::tolower(static_cast<unsigned char>(path_[n - 3])) == 'r' &&
      std::tolower(static_cast<unsigned char>(path_[n - 2])) == 'a' &&
      std::tolower(static_cast<unsigned char>(path_[n - 1])) == 'w') {
    return path_.substr(0, n - 3) + "fcd";
  }
  return path_ + ".fcd";
}

}  // namespace ck
