// The one object behind the C interface: the avatar list, sensor routing, the library-wide
// switches and callbacks, and the objects shared by all avatars.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CkLib/ck_outputs.h"
#include "ck/base/status.h"
#include "ck/input/device_packet.h"
#include "ck/input/device_stream_framer.h"
#include "ck/session/avatar_setup_snapshot.h"
#include "ck/session/frame_road_lock.h"
#include "ck/session/frame_state_editor.h"
#include "ck/session/raw_recording.h"
#include "ck/session/stageplay_wrapper.h"

namespace ck {

class Avatar;
class DataPlayRaw;

// Library-wide switches read by the solving thread at every frame without a lock.
struct ManagerSwitches {
  std::atomic<std::uint8_t> halfFrequencyMode{0};
  std::atomic<int> feeding{0};         // raw playback pushes a file's packets through the framer
  std::atomic<int> preCalculating{0};  // raw playback solves a whole file
  std::atomic<std::uint8_t> silentReplay{0};  // only the solver's integral state is kept
  std::atomic<std::uint8_t> footLock{1};
  std::atomic<int> rendering{1};
  std::atomic<std::uint8_t> centreOfMassBroadcast{0};
  std::atomic<std::uint8_t> calculatedDataBroadcast{0};
  std::atomic<int> bvhDataBroadcast{0};
  std::atomic<int> actionRecognition{0};
  std::atomic<int> outputFrequencyRatio{1};  // every ratio-th frame goes to the BVH data callback
  std::atomic<std::uint8_t> reversePlay{0};
  std::atomic<int> calculatedQuaternionType{0};    // 0..4
  std::atomic<int> calculatedAccelerationType{1};  // 0 input, 1 processed
  std::atomic<int> calculatedGyroType{1};          // 0 input, 1 processed
  std::atomic<int> bvhWithReference{0};            // 6 zero floats before the BVH channel values
  std::atomic<int> oldBvhHeaderLayout{0};          // the BVH data callback gets the older header
  std::atomic<std::uint8_t> fingerAntiJoint{1};
  std::atomic<int> fingerGameMode{0};
};

// A registered callback: the function and the user data it gets back as its first argument.
template <typename Function>
struct CallbackPair {
  Function function = nullptr;
  void* userData = nullptr;

  void Set(void* user, Function fn) {
    function = fn;
    userData = user;
  }
  explicit operator bool() const { return function != nullptr; }
};

// Registration is serialised by the client against pushes and playback, so no lock is needed.
struct ManagerCallbacks {
  CallbackPair<RawSensorDataCallback> rawSensorData;
  CallbackPair<CalibrationProgressCallback> calibrationProgress;
  CallbackPair<CalculatedNotifyCallback> calculatedNotify;
  CallbackPair<BodyCenterMassCallback> centreOfMass;
  CallbackPair<BodySwingVectorCallback> bodySwing;
  CallbackPair<ActionRecognitionCallback> actionRecognition;
  CallbackPair<BvhDataCallback> bvhData;
  CallbackPair<CalculatedDataCallback> calculatedData;
  CallbackPair<ContactDataCallback> contactData;
  CallbackPair<PropDataCallback> propData;
  CallbackPair<BufferedSensorDataCallback> bufferedSensorData;

  // Every callback dropped (library release).
  void Clear() { *this = ManagerCallbacks{}; }
};

class MultiAvatarManager final : public IRawBlockParsedHandleDelegate {
 public:
  static constexpr int kFolderCapacity = 260;

  MultiAvatarManager();
  ~MultiAvatarManager();
  MultiAvatarManager(const MultiAvatarManager&) = delete;
  MultiAvatarManager& operator=(const MultiAvatarManager&) = delete;

  // The lock of the frame road (see FrameRoadLock); RoadHold takes it for a scope.
  FrameRoadLock& Road() { return road_; }

  // Avatar list; position in the list = avatar index. Read and changed under the road lock.
  int AvatarCount() const { return static_cast<int>(avatars_.size()); }
  // Null for an index outside the list.
  Avatar* AvatarAt(int index);
  // A raw recording that runs is stopped and finalised first: its header describes the avatars
  // it started with (clients are refused instead, see CkCreateAvatar).
  Avatar* CreateAvatar();
  // The new count, or -1 for an index outside the list. A raw recording that runs is stopped and
  // finalised first, so that the take is kept up to the removal and no later packet is stored under
  // another avatar's index.
  int RemoveAvatar(int index);

  int SensorSuitType() const { return suitType_; }
  void SetSensorSuitType(int type);
  int SensorsPerAvatar() const { return sensorsPerAvatar_; }
  // The ids (low, high] that an avatar may bind and query under the current suit type.
  bool SensorIdInAvatarBlock(int avatar, long long sensorId) const;

  int RunningMode() const { return runningMode_; }
  // Leaving mode 1 stops the playback thread before the road lock is taken: call it without
  // holding the lock. Leaving mode 1 restores the live avatars' set-ups.
  void SetRunningMode(int mode);

  // Data folders, stored with a trailing '/'. Failure 24 when a path is missing or too long.
  Status SetDataFolders(const char* appDataFolder, const char* workingFolder);
  const char* AppDataFolder() const { return appDataFolder_; }
  const char* WorkingFolder() const { return workingFolder_; }

  void Push(int avatarOrMinus1, const std::uint8_t* data, int length);
  int OnRawBlockParsed(int avatarOrMinus1, const std::uint8_t* packet, int length) override;

  // The thread that pre-calculates a recording, for as long as it does (none otherwise): only
  // its packets reach the avatars meanwhile.
  void SetReplayThread(std::thread::id thread) { replayThread_ = thread; }

  ManagerSwitches& Switches() { return switches_; }
  const ManagerSwitches& Switches() const { return switches_; }
  ManagerCallbacks& Callbacks() { return callbacks_; }

  // Parser switches: the half-frequency mode is kept for avatars created later, the lost-data
  // fitting flag only reaches the existing ones.
  void SetHalfFrequencyMode(bool on);
  void SetLostDataFitting(bool on);

  // Frames counted over all avatars for the body-swing text: the count before this frame.
  std::uint32_t NextBodySwingCount() { return bodySwingCount_++; }

  // Resets every avatar's receiving-status counters.
  void ResetReceivingCounters();

  // The BVH format of every avatar's output: stored, then every avatar re-applies it and sends
  // its hierarchy text to the player.
  void SetBvhFormat(int withDisplacement, int rotationOrder);
  // The manager's BVH format to the avatar, then its hierarchy text to the player as its role.
  void ApplyBvhFormat(Avatar& avatar);
  // Every avatar re-lays its BVH data frame (reference block, header layout).
  void ConfigureBvhPackets();

  // The 3D player bridge, shared by all avatars.
  StageplayWrapper& PlayerBridge() { return *playerBridge_; }
  // The player's roles to 0 and back to the stored count, for raw playback.
  void ResetPlayerRoles();
  // Every avatar in order gets the bridge, re-applies the BVH format and sends its hierarchy text.
  void RebindPlayer();
  // The raw recording of every routed packet (StartRawExport, StopRawExport).
  RawRecording& Recording() { return recording_; }

  // Puts an avatar's hips back at the origin and frees its feet; -1 for an index outside the
  // list, else 0.
  int ZeroOutPosition(int avatar);

  // --- Raw playback (multi_avatar_manager_playback.cpp) ---
  DataPlayRaw& Playback() { return *playback_; }
  // Re-exports a block of recorded records (37 or 38 bytes each) while a recording plays: to a
  // running raw recording and the receiving-status counters. Nothing is solved.
  void FeedRawPackets(const std::uint8_t* block, int length, int stride);
  // The stored frames' ".fcd" file, re-solving and contact edits.
  FrameStateEditor& FrameStates() { return frameStates_; }

 private:
  void UpdateSensorsPerAvatar();
  // Declared first so that it outlives everything that takes it.
  FrameRoadLock road_;
  // Destroyed after the avatars.
  RawRecording recording_{*this};
  std::atomic<int> suitType_{1};
  std::atomic<int> sensorsPerAvatar_{255};
  // Made before the avatars, which keep a pointer to it; destroyed after them.
  std::unique_ptr<StageplayWrapper> playerBridge_ = std::make_unique<StageplayWrapper>();
  std::vector<std::unique_ptr<Avatar>> avatars_;
  int bvhWithDisplacement_ = 1;
  int bvhRotationOrder_ = 1;
  DeviceStreamFramer framer_;
  std::uint8_t routedRecord_[kRoutedRecordLength] = {};
  std::atomic<int> runningMode_{0};
  AvatarSetupSnapshot snapshot_;
  char appDataFolder_[kFolderCapacity] = {};
  char workingFolder_[kFolderCapacity] = {};
  ManagerSwitches switches_;
  std::atomic<std::thread::id> replayThread_{};
  ManagerCallbacks callbacks_;
  std::uint32_t bodySwingCount_ = 0;
  FrameStateEditor frameStates_{*this};
  // Made after the avatars it replays; closed before they go.
  std::unique_ptr<DataPlayRaw> playback_;
};

// Holds the manager's frame road lock for a scope. When the outermost hold of the thread ends,
// the hierarchy texts queued for the player meanwhile go out, after the lock: each waits for the
// player first, and no frame should wait with it.
class RoadHold {
 public:
  explicit RoadHold(MultiAvatarManager& manager);
  ~RoadHold();
  RoadHold(const RoadHold&) = delete;
  RoadHold& operator=(const RoadHold&) = delete;

 private:
  MultiAvatarManager& manager_;
  // The thread held the lock already: this hold is inside an export or a frame's callback.
  bool nested_;
};

}  // namespace ck
