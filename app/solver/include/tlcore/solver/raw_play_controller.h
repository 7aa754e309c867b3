// The player of raw recordings, the one the play controller registers under the suffix "raw".
// It drives the library's raw-data playback and adds a frozen position, a delegate and a close
// that keeps the 3D view from rebuilding.
//
// Threads: OnPlayingProgress runs on the library's playback thread and calls the delegate; the
// delegate and the frozen position are set on the GUI thread or by an exporter (atomics).
// progressMutex_ guards the count of progress calls, so that SetDelegate can wait until no call
// uses the delegate it replaced.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "tlcore/solver/play_controller_base.h"

namespace tlcore {
namespace solver {

class CoreSolver;

namespace internal {

class StageplayFactor;

class RawPlayController : public RawPlayControllerBase {
 public:
  // The process-wide player, over the process-wide core solver.
  static RawPlayController* GetInstance();

  // Its close suspends the core solver's player factory, whichever the core solver holds then.
  explicit RawPlayController(const CoreSolver* core);
  // Its close suspends `factor` (none when null).
  explicit RawPlayController(StageplayFactor* factor);
  ~RawPlayController() override;

  // Returns once no progress call that may have taken the old delegate is still in it, so that
  // the old delegate may go. Called from inside a progress call, it does not wait for that call.
  void SetDelegate(IDelegate* delegate) override;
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

 protected:
  // The position the player stands at, frozen or not: the library's.
  virtual int UnfrozenPosition() { return RawPlayControllerBase::GetPlayingPosition(); }

 private:
  StageplayFactor* Factor() const;

  const CoreSolver* core_ = nullptr;
  StageplayFactor* factor_ = nullptr;
  std::atomic<IDelegate*> delegate_{nullptr};
  std::mutex progressMutex_;  // guards the counts and callers below
  std::condition_variable progressLeft_;
  std::uint64_t progressStarted_ = 0;
  std::uint64_t progressFinished_ = 0;
  std::vector<std::thread::id> progressCallers_;  // threads inside a progress call
  std::atomic<bool> frozen_{false};
  std::atomic<int> frozenPosition_{0};
};

}  // namespace internal
}  // namespace solver
}  // namespace tlcore
