// The player of raw recordings, the one the play controller registers under the suffix "raw".
// It drives the library's raw-data playback and adds a frozen position, a delegate and a close
// that keeps the 3D view from rebuilding.
//
// Threads: OnPlayingProgress runs on the library's playback thread and reads the delegate; the
// delegate and the frozen position are set on the GUI thread or by an exporter (atomics).
#pragma once

#include <atomic>

#include "tlcore/solver/play_controller_base.h"

namespace tlcore {
namespace solver {
namespace internal {

class StageplayFactor;

class RawPlayController : public RawPlayControllerBase {
 public:
  // The process-wide player; its close suspends the core solver's player factory.
  static RawPlayController* GetInstance();

  // The factor suspended around a close; null means the core solver's.
  explicit RawPlayController(StageplayFactor* factor = nullptr);
  ~RawPlayController() override;

  void SetDelegate(IDelegate* delegate) override { delegate_.store(delegate); }
  IDelegate* GetDelegate() override { return delegate_.load(); }
  // Only "raw", in any letter case.
  bool IsSupportedFile(const std::string& suffix) override;
  // The frozen position while frozen, else the library's.
  int GetPlayingPosition() override;
  // Closes the recording with the player factory suspended, so that the view keeps its actors.
  void Close() override;
  void OnPlayingProgress(int position, int total) override;

  // Keeps reporting the current position while an export runs the recording at full speed.
  void FreezePosition();
  void UnfreezePosition() { frozen_.store(false); }

 private:
  StageplayFactor* Factor() const;

  StageplayFactor* factor_;
  std::atomic<IDelegate*> delegate_{nullptr};
  std::atomic<bool> frozen_{false};
  std::atomic<int> frozenPosition_{0};
};

}  // namespace internal
}  // namespace solver
}  // namespace tlcore
