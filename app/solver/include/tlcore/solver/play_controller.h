// The one front through which the application opens, plays and closes recorded motion files. It
// keeps the file players by suffix ("raw": the library's raw-file player), the open file, the play
// state, a play range with optional looping and the speed; switches the library to raw-file
// processing when a recording opens and closes the recording when live work resumes; and tells two
// kinds of listeners what happens.
//
// Threads: every operation runs on the calling thread (the GUI thread) without a lock, and so do
// the notifications it sends. The exception is OnPlayingProgress, which arrives on the player's
// playback thread: it takes mutex_, which also guards the registration of delegates, and runs the
// range-end handling (pause, seek and play, with their notifications) there. Listeners therefore
// may hear OnPause, OnPositionChanged, OnPlaying, OnPlay and OnReversePlay off the GUI thread, and
// must not register or unregister delegates of this controller from those calls. The fields that
// the playback thread reads are atomic.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/play_controller_base.h"

namespace tlcore {
namespace solver {

class PlayController : public CoreSolver::IDelegate, public IPlayControllerBase::IDelegate {
 public:
  // File and state events; every operation has an empty default.
  class IDelegate {
   public:
    virtual void OnFileOpening(const std::string& /*path*/, int /*kind*/, PlayController*) {}
    virtual void OnFileOpenFailed(const std::string& /*path*/, int /*kind*/, PlayController*) {}
    virtual void OnRawFileOpened(const std::string& /*path*/, int /*kind*/, PlayController*) {}
    virtual void OnRawFilePreCalculated(const std::string& /*path*/, int /*kind*/,
                                        PlayController*) {}
    virtual void OnFileLoadingProgress(float /*ratio*/) {}
    virtual void OnPositionChanged(int /*position*/) {}
    virtual void OnPlayRangeChanged(int /*start*/, int /*end*/) {}
    virtual void OnFileOpened(const std::string& /*path*/, int /*kind*/, PlayController*) {}
    virtual void OnFileClosing(int /*reason*/, PlayController*) {}
    virtual void OnFileClosed(int /*reason*/, PlayController*) {}
    virtual void OnPlay(PlayController*) {}
    virtual void OnReversePlay(PlayController*) {}
    virtual void OnPause(PlayController*) {}
    virtual void OnStop(PlayController*) {}
    virtual ~IDelegate() = default;
  };

  // The frame position during playback.
  class IPlayingDelegate {
   public:
    virtual void OnPlaying(int position, int total, PlayController* controller) = 0;
    virtual ~IPlayingDelegate() = default;
  };

  enum PlayState {
    kNeverOpened = -1,
    kPaused = 0,
    kPlaying = 1,
    kPlayingReverse = 2,
    kStopped = 3
  };
  enum FileKind { kNoFile = 0, kRawFile = 1 };
  // 0: another file opens or the application shuts down; 1: the solver goes back to live work
  // (the current player is forgotten too).
  enum CloseReason { kCloseForNextFile = 0, kCloseForLiveWork = 1 };

  // The process-wide controller, over the process-wide core solver.
  static PlayController* GetInstance();

  // Follows `core`'s running mode from Initialize on.
  explicit PlayController(CoreSolver* core);
  ~PlayController() override;
  PlayController(const PlayController&) = delete;
  PlayController& operator=(const PlayController&) = delete;

  // Follows the core solver's running mode and registers the process-wide raw player under
  // "raw", with this controller as its delegate. The raw player is made here when it does not
  // exist yet: making it registers its progress callback with the library.
  void Initialize();
  // The same with `rawPlayer` (not owned) as the player of raw recordings.
  void Initialize(IPlayControllerBase* rawPlayer);
  // Stops a playing player and takes this controller off every player.
  void Uninitialize();

  // Opens a file by its suffix, closing the one open before; see the class comment for the order
  // of events. False for an unsupported suffix or a file the player cannot open.
  bool Open(const std::string& path, bool notify);
  void Close(int reason);
  bool IsSupportedFile(const std::string& suffix);
  void GetFilePath(std::string& out) const { out = path_; }

  // Without a current player these do nothing (and there are 0 frames).
  int GetTotalFrames();
  // Without notify they only drive the player: the state and the delegates are left alone.
  void Play(bool notify);
  void ReversePlay(bool notify);
  void Pause(bool notify);
  void Stop(bool notify);
  void SetPlayingPosition(int position);
  void SetToNext();
  void SetToPrev();
  // Kept across files and passed to the player at every open.
  void SetSpeed(float speed);
  float GetSpeed() const { return speed_.load(); }
  void SetPlayRange(int start, int end);
  void GetPlayRange(int& start, int& end) const;
  void SetRepeat(bool repeat) { repeat_.store(repeat); }
  bool IsRepeat() const { return repeat_.load(); }

  int GetPlayState() const { return state_.load(); }
  int GetFileKind() const { return fileKind_; }
  IPlayControllerBase* GetPlayer() const { return player_.load(); }

  // Appended without a duplicate check; removing takes out the first match.
  void AddDelegate(IDelegate* delegate);
  void RemoveDelegate(IDelegate* delegate);
  void AddPlayingDelegate(IPlayingDelegate* delegate);
  void RemovePlayingDelegate(IPlayingDelegate* delegate);

  // Going back to live work closes the recording.
  void OnRunningModeChanging(int newMode, int oldMode) override;
  void OnRawFileLoadingProgress(int current, int total) override;
  // One played frame, on the playback thread: reaches the playing delegates inside the play range
  // and pauses (or loops) at its ends.
  void OnPlayingProgress(int position, int total, IPlayControllerBase* player) override;

 private:
  template <typename Call>
  void NotifyDelegates(Call call);
  void NotifyPlaying(int position, int total);

  CoreSolver* core_;
  std::string path_;
  std::atomic<int> state_{kNeverOpened};
  int fileKind_ = kNoFile;
  std::mutex mutex_;  // guards the two lists while they change and during OnPlayingProgress
  std::vector<IDelegate*> delegates_;
  std::vector<IPlayingDelegate*> playingDelegates_;
  std::atomic<float> speed_{1.0f};
  std::map<std::string, IPlayControllerBase*> players_;  // by lower-case suffix; not owned
  std::atomic<IPlayControllerBase*> player_{nullptr};
  std::atomic<int> rangeStart_{0};
  std::atomic<int> rangeEnd_{0};
  std::atomic<bool> repeat_{false};
  float loadingRatio_ = 0.0f;  // the last loading progress reported, on the opening thread
};

}  // namespace solver
}  // namespace tlcore
