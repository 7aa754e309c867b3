#include "tlcore/solver/raw_play_controller.h"

#include <algorithm>
#include <cctype>

#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/stageplay_factor.h"

namespace tlcore {
namespace solver {
namespace internal {

RawPlayController* RawPlayController::GetInstance() {
  static RawPlayController instance(CoreSolver::GetInstance());
  return &instance;
}

RawPlayController::RawPlayController(const CoreSolver* core) : core_(core) {}

RawPlayController::RawPlayController(StageplayFactor* factor) : factor_(factor) {}

RawPlayController::~RawPlayController() = default;

bool RawPlayController::IsSupportedFile(const std::string& suffix) {
  std::string lower = suffix;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "raw";
}

int RawPlayController::GetPlayingPosition() {
  return frozen_.load() ? frozenPosition_.load() : UnfrozenPosition();
}

void RawPlayController::FreezePosition() {
  frozenPosition_.store(UnfrozenPosition());
  frozen_.store(true);
}

void RawPlayController::Close() {
  StageplayFactor* factor = Factor();
  if (factor != nullptr) factor->Suspend();
  RawPlayControllerBase::Close();
  if (factor != nullptr) factor->Resume();
}

void RawPlayController::SetDelegate(IDelegate* delegate) {
  std::unique_lock<std::mutex> lock(progressMutex_);
  delegate_.store(delegate);
  // Calls that started before the swap may hold the old delegate; a call of this very thread is
  // the caller's own and cannot end before it returns.
  const std::uint64_t own = static_cast<std::uint64_t>(
      std::count(progressCallers_.begin(), progressCallers_.end(), std::this_thread::get_id()));
  const std::uint64_t started = progressStarted_;
  progressLeft_.wait(lock, [&] { return progressFinished_ + own >= started; });
}

void RawPlayController::OnPlayingProgress(int position, int total) {
  IDelegate* delegate = nullptr;
  {
    std::lock_guard<std::mutex> lock(progressMutex_);
    delegate = delegate_.load();
    if (delegate == nullptr) return;
    ++progressStarted_;
    progressCallers_.push_back(std::this_thread::get_id());
  }
  delegate->OnPlayingProgress(position, total, this);
  {
    std::lock_guard<std::mutex> lock(progressMutex_);
    ++progressFinished_;
    progressCallers_.erase(
        std::find(progressCallers_.begin(), progressCallers_.end(), std::this_thread::get_id()));
  }
  progressLeft_.notify_all();
}

StageplayFactor* RawPlayController::Factor() const {
  // The core solver makes its factor only when it is initialised, which may come after this
  // player: it is asked at each close.
  return core_ != nullptr ? core_->GetStageplayFactor() : factor_;
}

}  // namespace internal
}  // namespace solver
}  // namespace tlcore
