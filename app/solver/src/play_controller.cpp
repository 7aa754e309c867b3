/*
 * Opens recordings and drives their playback through a registered player, telling delegates about
 * files, state and position. Initialize has to run first: it registers the raw player and makes
 * this object a delegate of the players and of the solver core. Open picks a player, has a raw
 * recording precalculated and leaves the controller stopped at frame 0. During playback the player
 * reports frames to OnPlayingProgress, which passes on those inside the play range and pauses or
 * repeats at its ends.
 */
#include "tlcore/solver/play_controller.h"

#include <algorithm>

#include <QString>

#include "list_removal.h"
#include "tlcore/solver/raw_play_controller.h"

namespace tlcore {
namespace solver {
namespace {

// The part after the last dot of the file name, in lower case (the path's bytes read as Latin-1).
std::string LowerCaseSuffix(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.find_last_of('.');
  // A dot in a folder name starts no suffix: "/a.b/take" gives an empty string, "/a.b/Take.RAW"
  // gives "raw".
  if (dot == std::string::npos || dot < nameStart) return std::string();
  const std::string suffix = path.substr(dot + 1);
  return QString::fromLatin1(suffix.data(), static_cast<int>(suffix.size()))
      .toLower()
      .toLatin1()
      .toStdString();
}

}  // namespace

PlayController* PlayController::GetInstance() {
  static PlayController instance(CoreSolver::GetInstance());
  return &instance;
}

PlayController::PlayController(CoreSolver* core) : core_(core) {}

PlayController::~PlayController() = default;

void PlayController::Initialize() { Initialize(internal::RawPlayController::GetInstance()); }

void PlayController::Initialize(IPlayControllerBase* rawPlayer) {
  core_->AddDelegate(this);
  players_["raw"] = rawPlayer;
  for (const auto& entry : players_) entry.second->SetDelegate(this);
}

void PlayController::Uninitialize() {
  const int state = state_.load();
  IPlayControllerBase* player = player_.load();
  if ((state == kPlaying || state == kPlayingReverse) && player != nullptr) player->Stop();
  // The players lose their delegate before the map is cleared, since afterwards they could not be
  // reached through it.
  for (const auto& entry : players_) entry.second->SetDelegate(nullptr);
  players_.clear();
}

// Delegates are called by index, so that one which unregisters during the call costs a skipped
// neighbour at worst, never a broken iteration.
template <typename Call>
void PlayController::NotifyDelegates(Call call) {
  // The size is read again at each step, so a delegate added during the round is called in it too.
  for (std::size_t i = 0; i < delegates_.size(); ++i) call(delegates_[i]);
}

void PlayController::NotifyPlaying(int position, int total) {
  for (std::size_t i = 0; i < playingDelegates_.size(); ++i) {
    playingDelegates_[i]->OnPlaying(position, total, this);
  }
}

bool PlayController::Open(const std::string& path, bool notify) {
  // A file that is already open stays as it is: no delegate is called and the position is kept.
  if (!path_.empty() && path == path_) return true;
  const std::string suffix = LowerCaseSuffix(path);
  // Remains the current kind if the current player takes the suffix, which is possible because
  // Close with kCloseForNextFile keeps player_ and fileKind_.
  int kind = fileKind_;
  Close(kCloseForNextFile);
  path_ = path;

  IPlayControllerBase* player = player_.load();
  if (player == nullptr || !player->IsSupportedFile(suffix)) {
    const auto registered = players_.find("raw");
    if (suffix != "raw" || registered == players_.end()) {
      // Otherwise a second Open of the refused path would take it for already open. The previous
      // file is closed by now.
      path_.clear();
      return false;
    }
    kind = kRawFile;
    player = registered->second;
    player_.store(player);
  }

  // True for the first raw file, and again after live work or a failed open; a raw file that
  // follows another finds fileKind_ already set and leaves the mode alone.
  if (kind != fileKind_ && kind == kRawFile) {
    core_->SetRunningMode(CoreSolver::kRecording, true);
  }
  if (notify) NotifyDelegates([&](IDelegate* d) { d->OnFileOpening(path, kind, this); });

  if (!player->Open(path)) {
    // Forgetting player and kind makes the next Open look the player up and set the running mode
    // again.
    player_.store(nullptr);
    fileKind_ = kNoFile;
    NotifyDelegates([&](IDelegate* d) { d->OnFileOpenFailed(path, kind, this); });
    path_.clear();
    return false;
  }
  if (kind == kRawFile) {
    NotifyDelegates([&](IDelegate* d) { d->OnRawFileOpened(path, kRawFile, this); });
    // OnRawFileLoadingProgress updates this during the precalculation. With 100 frames the last
    // report gives 99 / 100 = 0.99, so the 1.0 is sent below.
    loadingRatio_ = 0.0f;
    // The library's reports end at the index of the last frame, one frame short of the whole:
    // a recording that has been solved completely says so.
    if (core_->PreCalculateRawFile(true) > 0 && loadingRatio_ < 1.0f) {
      NotifyDelegates([](IDelegate* d) { d->OnFileLoadingProgress(1.0f); });
    }
    NotifyDelegates([&](IDelegate* d) { d->OnRawFilePreCalculated(path, kRawFile, this); });
  }

  // A speed chosen while no file was open takes effect here.
  player->SetSpeed(speed_.load());
  state_.store(kStopped);
  NotifyDelegates([&](IDelegate* d) { d->OnStop(this); });
  fileKind_ = kind;
  if (notify) NotifyDelegates([&](IDelegate* d) { d->OnFileOpened(path, kind, this); });
  // Comes after state_ has become kStopped, so that the playing delegates receive frame 0 too.
  SetPlayingPosition(0);
  return true;
}

void PlayController::Close(int reason) {
  IPlayControllerBase* player = player_.load();
  if (player == nullptr || path_.empty()) return;
  NotifyDelegates([&](IDelegate* d) { d->OnFileClosing(reason, this); });
  player->Close();
  NotifyDelegates([&](IDelegate* d) { d->OnFileClosed(reason, this); });
  // Cleared after OnFileClosed, so path_ still names the file during both announcements.
  path_.clear();
  if (reason == kCloseForLiveWork) {
    player_.store(nullptr);
    fileKind_ = kNoFile;
  }
  state_.store(kStopped);
  NotifyDelegates([&](IDelegate* d) { d->OnStop(this); });
}

bool PlayController::IsSupportedFile(const std::string& suffix) {
  for (const auto& entry : players_) {
    if (entry.second->IsSupportedFile(suffix)) return true;
  }
  return false;
}

int PlayController::GetTotalFrames() {
  IPlayControllerBase* player = player_.load();
  return player != nullptr ? player->GetTotalFrames() : 0;
}

void PlayController::Play(bool notify) {
  IPlayControllerBase* player = player_.load();
  if (player == nullptr) return;
  player->EnableReversePlay(false);
  player->Play();
  // Without notify the player runs but state_ keeps its old value, which OnPlayingProgress
  // consults at the ends of the range. ReversePlay, Pause and Stop treat notify alike.
  if (!notify) return;
  state_.store(kPlaying);
  NotifyDelegates([this](IDelegate* d) { d->OnPlay(this); });
}

void PlayController::ReversePlay(bool notify) {
  IPlayControllerBase* player = player_.load();
  if (player == nullptr) return;
  // While playing forwards the player is already running and just changes direction.
  if (state_.load() != kPlaying) {
    player->EnableReversePlay(true);
    player->Play();
  } else {
    player->EnableReversePlay(true);
  }
  if (!notify) return;
  state_.store(kPlayingReverse);
  NotifyDelegates([this](IDelegate* d) { d->OnReversePlay(this); });
}

void PlayController::Pause(bool notify) {
  IPlayControllerBase* player = player_.load();
  if (player == nullptr) return;
  player->Pause();
  if (!notify) return;
  state_.store(kPaused);
  NotifyDelegates([this](IDelegate* d) { d->OnPause(this); });
}

void PlayController::Stop(bool notify) {
  IPlayControllerBase* player = player_.load();
  if (player == nullptr) return;
  player->Stop();
  if (!notify) return;
  state_.store(kStopped);
  NotifyDelegates([this](IDelegate* d) { d->OnStop(this); });
}

void PlayController::SetPlayingPosition(int position) {
  IPlayControllerBase* player = player_.load();
  if (player == nullptr) return;
  player->SetPlayingPosition(position);
  NotifyDelegates([position](IDelegate* d) { d->OnPositionChanged(position); });
  const int state = state_.load();
  // During playback, frames reach the playing delegates through OnPlayingProgress; at rest the
  // move has to be reported from here.
  if (state == kPaused || state == kStopped) NotifyPlaying(position, player->GetTotalFrames());
}

void PlayController::SetToNext() {
  IPlayControllerBase* player = player_.load();
  if (player == nullptr) return;
  player->SetToNext();
  const int state = state_.load();
  if (state == kPaused || state == kStopped) {
    NotifyPlaying(player->GetPlayingPosition(), player->GetTotalFrames());
  }
}

void PlayController::SetToPrev() {
  IPlayControllerBase* player = player_.load();
  if (player == nullptr) return;
  player->SetToPrev();
  const int state = state_.load();
  if (state == kPaused || state == kStopped) {
    NotifyPlaying(player->GetPlayingPosition(), player->GetTotalFrames());
  }
}

void PlayController::SetSpeed(float speed) {
  speed_.store(speed);
  if (IPlayControllerBase* player = player_.load()) player->SetSpeed(speed);
}

// The range is not handed to the player; OnPlayingProgress applies it, with both ends included.
void PlayController::SetPlayRange(int start, int end) {
  rangeStart_.store(start);
  rangeEnd_.store(end);
  NotifyDelegates([start, end](IDelegate* d) { d->OnPlayRangeChanged(start, end); });
}

void PlayController::GetPlayRange(int& start, int& end) const {
  start = rangeStart_.load();
  end = rangeEnd_.load();
}

void PlayController::AddDelegate(IDelegate* delegate) {
  // OnPlayingProgress holds this mutex while it reports, so a change of the list from another
  // thread waits until it is done.
  std::lock_guard<std::mutex> lock(mutex_);
  delegates_.push_back(delegate);
}

void PlayController::RemoveDelegate(IDelegate* delegate) {
  std::lock_guard<std::mutex> lock(mutex_);
  internal::RemoveFirst(delegates_, delegate);
}

void PlayController::AddPlayingDelegate(IPlayingDelegate* delegate) {
  std::lock_guard<std::mutex> lock(mutex_);
  playingDelegates_.push_back(delegate);
}

void PlayController::RemovePlayingDelegate(IPlayingDelegate* delegate) {
  std::lock_guard<std::mutex> lock(mutex_);
  internal::RemoveFirst(playingDelegates_, delegate);
}

void PlayController::OnRunningModeChanging(int newMode, int) {
  // Going live closes the file; a switch to another mode, such as kRecording in Open, leaves it
  // alone.
  if (newMode == CoreSolver::kLive && state_.load() != kNeverOpened) Close(kCloseForLiveWork);
}

void PlayController::OnRawFileLoadingProgress(int current, int total) {
  // A recording without frames has nothing to load: 0, not a division by zero.
  const float ratio = total > 0 ? static_cast<float>(current) / static_cast<float>(total) : 0.0f;
  loadingRatio_ = ratio;
  NotifyDelegates([ratio](IDelegate* d) { d->OnFileLoadingProgress(ratio); });
}

void PlayController::OnPlayingProgress(int position, int total, IPlayControllerBase* player) {
  // A report from a player that is no longer the current one is dropped.
  if (player != player_.load()) return;
  const int start = rangeStart_.load();
  const int end = rangeEnd_.load();
  if (position < start || position > end) return;

  std::lock_guard<std::mutex> lock(mutex_);
  NotifyPlaying(position, total);
  // Read after the playing delegates were called, as one of them may have paused or stopped
  // playback.
  const int state = state_.load();
  // With a range of 10 to 20, the report of frame 20 pauses the player. With repeat on,
  // SetPlayingPosition(10) runs while paused, so frame 10 is reported from there, and Play then
  // goes on. In reverse, frame 10 leads back to 20.
  if (state == kPlaying && position >= end) {
    player->Pause();
    state_.store(kPaused);
    NotifyDelegates([this](IDelegate* d) { d->OnPause(this); });
    if (repeat_.load()) {
      SetPlayingPosition(start);
      Play(true);
    }
  } else if (state == kPlayingReverse && position <= start) {
    Pause(true);
    if (repeat_.load()) {
      SetPlayingPosition(end);
      ReversePlay(true);
    }
  }
}

}  // namespace solver
}  // namespace tlcore
