// Raw file playback: opens a raw recording, rebuilds its avatars, solves every frame once into the
// avatars' stored frames (pre-calculation) and plays them back on its own thread at the recorded
// rate times a speed, forwards or backwards, re-feeding the recorded packets as it goes.
//
// The code is split by role: data_play_raw.cpp opening, closing and the controls,
// data_play_raw_setup.cpp the avatars of a file, data_play_raw_precalc.cpp pre-calculation (with
// solving_lanes.cpp, its threads that solve the avatars side by side), data_play_raw_thread.cpp
// the playback thread, seeking and stepping.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CkLib/ck_files.h"
#include "ck/base/status.h"
#include "ck/input/device_stream_framer.h"
#include "ck/output/raw_file_reader.h"

namespace ck {

class Avatar;
class MultiAvatarManager;
class SolvingLanes;

class DataPlayRaw {
 public:
  static constexpr unsigned kNoFrames = 0xfffffff;
  static constexpr int kDefaultFrequency = 96;

  explicit DataPlayRaw(MultiAvatarManager& manager);
  ~DataPlayRaw();
  DataPlayRaw(const DataPlayRaw&) = delete;
  DataPlayRaw& operator=(const DataPlayRaw&) = delete;

  // Close, then the frame starts and the reader's results go.
  void Release();

  // Opening, pre-calculating and closing a recording, and leaving running mode 1, hold this
  // lock one at a time: each stops or starts the playback thread, which it joins outside the
  // frame road lock (the thread takes that lock for every frame it shows).
  std::unique_lock<std::mutex> LockLifecycle() { return std::unique_lock<std::mutex>(lifecycle_); }
  // True on the playback thread itself (in its callbacks), which must not wait for itself.
  bool OnPlaybackThread() const { return threadId_.load() == std::this_thread::get_id(); }

  // Success when the file's avatars are rebuilt and its frame bytes loaded. The file is read
  // before anything changes: one that cannot be held in memory (failure 3) leaves the recording
  // open before in place; any other failure closes it, as every open does.
  Status Open(const char* path);

  struct PreCalculation {
    int total = 0;   // frames, 0 when the pass failed
    Status failure;  // why it failed (3 when memory ran out: the frames made so far go)
    // The load of the ".fcd" file, when one was asked for and the frames were made: it starts
    // afresh (what the pass reported before is of no concern), and its failure (19) does not
    // fail the pass.
    std::optional<Status> fcdLoad;
  };
  // Solves every frame into the avatars' stored frames and starts the paused playback thread.
  PreCalculation PreCalculate(int useFcdFile);
  // Whether pre-calculation parses and solves each avatar on a thread of its own (on, the
  // default) or every avatar on the caller's thread; the results are the same. Set between
  // pre-calculations only.
  void SetSolvingLanes(bool on) { solvingLanes_ = on; }
  // Whether the lanes also pack and store each avatar's frames on a thread of its own: when the
  // machine has a core for every such thread (automatic, the default), always, or never; the
  // results are the same. Set between pre-calculations only.
  enum class StoringThreads { kAutomatic, kAlways, kNever };
  void SetStoringThreads(StoringThreads mode) { storingThreads_ = mode; }
  // Stops the thread (joined before anything it reads goes), drops the file and stored frames.
  void Close();
  // Close for a caller that holds the lifecycle lock already.
  void CloseLocked() { CloseFile(true); }

  void Play();
  // The previous paused flag.
  int Pause();
  void SetSpeed(double speed);
  void SetFrequency(int hz);
  // 0 when nothing is pre-calculated; a frame past the end goes to the last one.
  int SetPlayingPosition(unsigned frame);
  // Seeking while the caller already holds the frame lock.
  int SetPlayingPositionLocked(unsigned frame);
  unsigned StepNext();
  unsigned StepPrevious();
  // Total frames and the frame played last; 0 when nothing is pre-calculated.
  unsigned GetTotalFrames();
  unsigned GetPlayingPosition();
  // Direction 1 backwards; the feet follow the stored frame or the position is re-established.
  void EnableReversePlay(int flag);

  void SetPlayingProgressCallback(void* userData, ProgressCallback callback);
  void SetLoadingProgressCallback(void* userData, ProgressCallback callback);

  bool IsPreCalculated() const { return total_.load() != kNoFrames; }
  unsigned TotalFrames() const { return total_.load(); }
  unsigned LastPlayed() const { return lastPlayed_.load(); }
  bool Paused() const { return paused_.load() != 0; }
  double Speed() const { return speed_.load(); }
  int Frequency() const { return frequency_.load(); }
  // Milliseconds between two frames: 1000 / (frequency x speed).
  double FramePeriod() const { return framePeriod_.load(); }
  const std::string& Path() const { return path_; }
  // The recording's path with its ".raw" extension replaced by ".fcd" (appended otherwise).
  std::string FcdPath() const;

  // Every avatar shows stored frame `frame` (re-solving it in the full-body and lower-body
  // modes); frame 0 starts again from each avatar's recorded integral state. Frame lock held.
  void EmitFrameAt(int frame);

 private:
  struct Callback {
    ProgressCallback function = nullptr;
    void* userData = nullptr;
  };

  void CloseFile(bool rebindPlayer);

  // --- data_play_raw_setup.cpp ---
  void SetupAvatarsFromFile();
  void SetupAvatar(Avatar& avatar, const AvatarSetupRecord& record);

  // --- data_play_raw_precalc.cpp ---
  // Everything of PreCalculate after the thread is stopped, under the road lock.
  PreCalculation SolveAndStore(int useFcdFile);
  // An avatar could not store a frame (memory ran out).
  bool StorageFailed() const;
  bool IsOldFile() const;
  // The file's avatar of a record, or -1 when the file has no such avatar.
  int AvatarOfRecord(const std::uint8_t* record) const;
  void PushRecord(std::uint8_t* record);
  void PrimeParsers();
  void PrimeSolvers();
  void SolveAllFrames();
  void AlignIntegralState(Avatar& avatar);
  void AlignIntegralStates();
  // Solving lanes are used unless a client callback of the pass (raw sensor data, a
  // calibration's progress) could fire on this thread between two packets.
  bool SolvingLanesFit();
  // Whether the lanes of this many avatars store their frames on threads of their own.
  bool StoringThreadsFit(int avatars) const;
  // Reported at once, or through the lanes when they run.
  void ReportLoadingProgress(int starts, SolvingLanes* lanes);

  // --- data_play_raw_thread.cpp ---
  bool StartThread();
  // Stores the flag and wakes the thread, which waits for it to clear.
  void SetPaused(int paused);
  // Clears running, wakes and joins the thread; false when called on the thread itself.
  bool StopThread();
  void ThreadMain();
  void ShowFrame(unsigned frame, bool reverse);
  void RefeedDeviceFrame(unsigned frame);
  // Waits until the deadline or until the thread is told to stop.
  void WaitUntil(std::chrono::steady_clock::time_point deadline);
  void RestoreSolversBefore(unsigned frame);
  void UpdateFramePeriod();

  MultiAvatarManager& manager_;
  RawFileReader reader_;
  std::uint16_t version_[4] = {};  // major, minor, build, revision
  int recordSize_ = 38;
  bool avatarByteInRecord_ = true;
  std::atomic<int> frequency_{kDefaultFrequency};
  std::vector<std::uint8_t> frameBytes_;
  std::string path_;
  std::atomic<double> framePeriod_{1000.0 / kDefaultFrequency};
  std::atomic<double> speed_{1.0};
  std::atomic<unsigned> total_{kNoFrames};
  int referenceAvatar_ = -1;
  std::atomic<unsigned> position_{0};
  std::atomic<unsigned> lastPlayed_{0};
  // Set while the solvers already stand after the frame at position (a seek or step showed it,
  // or forward play reached the end), so that playing on does not solve it a second time.
  std::atomic<bool> positionShown_{false};
  // Per avatar the byte offsets of its device frames in frameBytes_, then the end of the data.
  std::vector<std::vector<std::size_t>> frameStarts_;
  int avatarCount_ = 0;
  // Set from any thread (the benchmark, a test); read once per pre-calculation, under
  // lifecycle_, by the thread that runs it.
  std::atomic<bool> solvingLanes_{true};
  std::atomic<StoringThreads> storingThreads_{StoringThreads::kAutomatic};

  std::thread thread_;
  std::atomic<int> running_{0};
  std::atomic<int> paused_{1};
  std::atomic<int> reverse_{0};
  std::atomic<std::thread::id> threadId_{};
  std::mutex waitMutex_;
  std::condition_variable wake_;
  std::mutex lifecycle_;
  // Pre-calculation cuts the recorded packets with a framer of its own, so that they never mix
  // with bytes another thread pushes meanwhile.
  DeviceStreamFramer replayFramer_;

  std::mutex callbackMutex_;
  Callback loadingProgress_;
  Callback playingProgress_;
};

}  // namespace ck
