#include "tlcore/solver/raw_play_controller.h"

#include <cctype>

#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/stageplay_factor.h"

namespace tlcore {
namespace solver {
namespace internal {

RawPlayController* RawPlayController::GetInstance() {
  static RawPlayController instance;
  return &instance;
}

RawPlayController::RawPlayController(StageplayFactor* factor) : factor_(factor) {}

RawPlayController::~RawPlayController() = default;

bool RawPlayController::IsSupportedFile(const std::string& suffix) {
  std::string lower = suffix;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "raw";
}

int RawPlayController::GetPlayingPosition() {
  return frozen_.load() ? frozenPosition_.load() : RawPlayControllerBase::GetPlayingPosition();
}

void RawPlayController::FreezePosition() {
  frozenPosition_.store(RawPlayControllerBase::GetPlayingPosition());
  frozen_.store(true);
}

void RawPlayController::Close() {
  StageplayFactor* factor = Factor();
  if (factor != nullptr) factor->Suspend();
  RawPlayControllerBase::Close();
  if (factor != nullptr) factor->Resume();
}

void RawPlayController::OnPlayingProgress(int position, int total) {
  if (IDelegate* delegate = delegate_.load()) delegate->OnPlayingProgress(position, total, this);
}

StageplayFactor* RawPlayController::Factor() const {
  return factor_ != nullptr ? factor_ : CoreSolver::GetInstance()->GetStageplayFactor();
}

}  // namespace internal
}  // namespace solver
}  // namespace tlcore
