// The part of the actors manager that follows the play controller and the core solver: file
// actors are rebuilt when a recording has opened and removed when it closes or fails to open, and
// the selection is dropped when the running mode leaves live work. GUI thread.
#pragma once

#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/play_controller.h"

namespace tlcore {
namespace solver {

class ActorsManager::Impl : public PlayController::IDelegate, public CoreSolver::IDelegate {
 public:
  explicit Impl(ActorsManager* owner) : owner_(owner) {}

  // The device type read from the open recording's header; -1 when unknown.
  int GetDeviceType() const { return deviceType_; }

  void OnFileOpening(const std::string& path, int kind, PlayController*) override;
  void OnFileOpenFailed(const std::string& path, int kind, PlayController*) override;
  void OnRawFileOpened(const std::string& path, int kind, PlayController*) override;
  void OnFileClosed(int reason, PlayController*) override;

  void OnRunningModeChanging(int newMode, int oldMode) override;

 private:
  ActorsManager* owner_;
  int deviceType_ = -1;
};

}  // namespace solver
}  // namespace tlcore
