// Pre-calculation: every recorded packet goes once through the framer, parser and solver of its
// avatar, which stores each solved frame; older files first prime the parsers and solvers.
#include <algorithm>
#include <cstring>

#include "ck/base/frame_bytes.h"
#include "ck/input/crc8.h"
#include "ck/output/raw_file_format.h"
#include "ck/session/avatar.h"
#include "ck/session/data_play_raw.h"
#include "ck/session/multi_avatar_manager.h"
#include "ck/session/stored_frame_budget.h"
#include "solving_lanes.h"

namespace ck {
namespace {

constexpr int kPushedPacketLength = 37;
constexpr int kCrcOffset = 35;
constexpr std::uint16_t kWrongCrcRevision = 3583;
constexpr int kPrimingFrameChangesPerAvatar = 10;
constexpr std::size_t kPrimingFrameStarts = 20;

// Position triples of the 21 segment entries of an integral state record.
constexpr int kSegmentsOffset = 20;
constexpr int kSegmentEntrySize = 4 + 6 * 8;

// Sets a flag of the manager for the life of the object.
template <typename T>
class FlagOn {
 public:
  explicit FlagOn(std::atomic<T>& flag) : flag_(flag) { flag_ = 1; }
  ~FlagOn() { flag_ = 0; }
  FlagOn(const FlagOn&) = delete;
  FlagOn& operator=(const FlagOn&) = delete;

 private:
  std::atomic<T>& flag_;
};

template <typename T>
FlagOn(std::atomic<T>&) -> FlagOn<T>;

// Marks the calling thread as the manager's replay thread for the life of the object.
class ReplayThreadMark {
 public:
  explicit ReplayThreadMark(MultiAvatarManager& manager) : manager_(manager) {
    manager_.SetReplayThread(std::this_thread::get_id());
  }
  ~ReplayThreadMark() { manager_.SetReplayThread(std::thread::id()); }
  ReplayThreadMark(const ReplayThreadMark&) = delete;
  ReplayThreadMark& operator=(const ReplayThreadMark&) = delete;

 private:
  MultiAvatarManager& manager_;
};

}  // namespace

bool DataPlayRaw::IsOldFile() const {
  const std::uint16_t major = version_[0];
  const std::uint16_t revision = version_[3];
  return revision < 6633 || major > 100 || revision == 6689;
}

void DataPlayRaw::PushRecord(std::uint8_t* record) {
  if (version_[3] == kWrongCrcRevision && manager_.SensorSuitType() == 0) {
    record[kCrcOffset] = crc8(record, kCrcOffset);
  }
  const int avatar = avatarByteInRecord_ ? record[kRawAvatarIndexOffset] : -1;
  replayFramer_.Push(avatar, record, kPushedPacketLength);
}

DataPlayRaw::PreCalculation DataPlayRaw::PreCalculate(int useFcdFile) {
  const std::lock_guard<std::mutex> lifecycle(lifecycle_);
  // Stored frames that would not fit are refused before anything changes. Should memory still
  // run out midway, every frame made so far is dropped (error 3): the earlier frames are gone by
  // then, since keeping them until the new ones are complete would double the peak.
  if (!fitsInMemory(storedFramesNeed(reader_.FrameLayout(), frameBytes_),
                    storedFramesHeld(manager_))) {
    return {0, Status::Failure(kErrAllocation), std::nullopt};
  }
  // A thread of an earlier pre-calculation reads the stored frames that are rebuilt here.
  if (!StopThread()) return {0, Status::Failure(kErrThreadStart), std::nullopt};
  // The whole pass holds the road: no call changes the avatars under it, and packets pushed
  // meanwhile by other threads are dropped.
  const RoadHold road(manager_);
  const ReplayThreadMark replayThread(manager_);
  total_ = kNoFrames;
  position_ = 0;
  lastPlayed_ = 0;
  positionShown_ = false;
  for (int i = 0; i < manager_.AvatarCount(); ++i)
    manager_.AvatarAt(i)->StoredFrames().DropStoredFrames();
  PreCalculation result = SolveAndStore(useFcdFile);
  if (result.total == 0) return result;
  total_ = static_cast<unsigned>(result.total);
  if (!StartThread()) {
    total_ = kNoFrames;
    result.total = 0;
    result.failure = Status::Failure(kErrThreadStart);
  }
  return result;
}

DataPlayRaw::PreCalculation DataPlayRaw::SolveAndStore(int useFcdFile) {
  PreCalculation result;
  if (frameBytes_.empty()) {
    result.failure = Status::Failure(kErrRawEmpty);
    return result;
  }
  const int avatars = std::min(avatarCount_, manager_.AvatarCount());
  if (IsOldFile()) {
    PrimeParsers();
    PrimeSolvers();
  } else {
    for (int i = 0; i < avatars; ++i) manager_.AvatarAt(i)->Input().ResetParser();
  }
  AlignIntegralStates();
  SolveAllFrames();
  if (StorageFailed()) {
    // The frames of a recording that does not fit in memory are of no use: all of them go.
    for (int i = 0; i < manager_.AvatarCount(); ++i)
      manager_.AvatarAt(i)->StoredFrames().DropStoredFrames();
    result.failure = Status::Failure(kErrAllocation);
    return result;
  }

  unsigned total = 0;
  referenceAvatar_ = -1;
  for (int i = 0; i < avatars; ++i) {
    const int count = manager_.AvatarAt(i)->StoredFrames().StoredFrameCount();
    if (count > 0 && (total == 0 || static_cast<unsigned>(count) < total)) {
      total = static_cast<unsigned>(count);
      referenceAvatar_ = i;
    }
  }
  if (total == 0) {
    result.failure = Status::Failure(kErrNoRawData);
    return result;
  }

  const int level = static_cast<int>(manager_.FrameStates().FeetContactOptimizationLevel());
  for (int i = 0; i < avatars; ++i) {
    Avatar& avatar = *manager_.AvatarAt(i);
    if (avatar.StoredFrames().StoredFrameCount() == 0) continue;
    avatar.StoredFrames().DebounceContacts(0, static_cast<int>(total) - 1, level);
    avatar.StoredFrames().CommitContactFlags(0, static_cast<int>(total) - 1);
  }
  // Edits are saved beside the recording whether or not earlier ones are loaded now.
  manager_.FrameStates().SetFcdFilePath(FcdPath().c_str());
  if (useFcdFile != 0) result.fcdLoad = manager_.FrameStates().LoadFcdFile();

  {
    std::atomic<std::uint8_t>& footLock = manager_.Switches().footLock;
    const std::uint8_t savedFootLock = footLock.exchange(0);
    for (int i = 0; i < avatars; ++i) {
      Avatar& avatar = *manager_.AvatarAt(i);
      AlignIntegralState(avatar);
      avatar.StoredFrames().ResolveStoredFrame(0);
    }
    AlignIntegralStates();
    footLock = savedFootLock;
  }
  result.total = static_cast<int>(total);
  return result;
}

bool DataPlayRaw::StorageFailed() const {
  for (int i = 0; i < manager_.AvatarCount(); ++i) {
    if (manager_.AvatarAt(i)->StoredFrames().StoringFailed()) return true;
  }
  return false;
}

void DataPlayRaw::PrimeParsers() {
  {
    FlagOn feeding(manager_.Switches().feeding);
    const std::size_t stride = static_cast<std::size_t>(recordSize_);
    const int limit = kPrimingFrameChangesPerAvatar * manager_.AvatarCount();
    int changes = 0;
    int lastFrameId = -1;
    for (std::size_t pos = 0; pos + stride <= frameBytes_.size() && changes < limit;
         pos += stride) {
      std::uint8_t* record = frameBytes_.data() + pos;
      const int frameId = record[kRawFrameIdOffset];
      if (lastFrameId != -1 && frameId != lastFrameId) ++changes;
      lastFrameId = frameId;
      if (AvatarOfRecord(record) >= 0) PushRecord(record);
    }
  }
  for (int i = 0; i < manager_.AvatarCount(); ++i)
    manager_.AvatarAt(i)->Input().ClearParserFrameId();
}

int DataPlayRaw::AvatarOfRecord(const std::uint8_t* record) const {
  const int avatar = avatarByteInRecord_
                         ? record[kRawAvatarIndexOffset]
                         : (record[kRawSensorIdOffset] - 1) / manager_.SensorsPerAvatar();
  return avatar >= 0 && avatar < std::min(avatarCount_, manager_.AvatarCount()) ? avatar : -1;
}

void DataPlayRaw::PrimeSolvers() {
  FlagOn silent(manager_.Switches().silentReplay);
  frameStarts_.assign(static_cast<std::size_t>(avatarCount_), {});
  const int avatars = std::min(avatarCount_, manager_.AvatarCount());
  if (version_[0] < 100 && version_[3] > 4444) {
    for (int i = 0; i < avatars; ++i) {
      Avatar& avatar = *manager_.AvatarAt(i);
      const Eigen::Vector3f root = avatar.StoredFrames().RecordingRootPosition();
      double values[kStateSize] = {};
      for (int s = 0; s < kSegmentCount; ++s) {
        values[6 * s] = root.x();
        values[6 * s + 1] = root.y();
        values[6 * s + 2] = root.z();
      }
      avatar.Solving().SetSolverStateVector(values);
    }
  }
  std::vector<int> lastFrameId(static_cast<std::size_t>(avatarCount_), -1);
  auto primed = [&] {
    for (int i = 0; i < avatars; ++i) {
      if (frameStarts_[static_cast<std::size_t>(i)].size() <= kPrimingFrameStarts) return false;
    }
    return true;
  };
  const std::size_t stride = static_cast<std::size_t>(recordSize_);
  for (std::size_t pos = 0; pos + stride <= frameBytes_.size() && !primed(); pos += stride) {
    std::uint8_t* record = frameBytes_.data() + pos;
    const int avatar = AvatarOfRecord(record);
    if (avatar < 0) continue;  // no avatar of the file would take it
    const auto a = static_cast<std::size_t>(avatar);
    const int frameId = record[kRawFrameIdOffset];
    if (frameId != lastFrameId[a]) {
      if (frameStarts_[a].size() > kPrimingFrameStarts) continue;
      lastFrameId[a] = frameId;
      frameStarts_[a].push_back(pos);
    }
    PushRecord(record);
  }
}

void DataPlayRaw::ReportLoadingProgress(int starts, SolvingLanes* lanes) {
  Callback progress;
  {
    std::lock_guard<std::mutex> lock(callbackMutex_);
    progress = loadingProgress_;
  }
  if (progress.function == nullptr) return;
  const int total = reader_.Info() != nullptr ? reader_.Info()->frameCount : 0;
  // Two frames per device frame; the report never passes the last frame.
  const int done = 2 * starts < total - 1 ? 2 * starts : 2 * ((total - 2) / 2);
  if (lanes != nullptr) {
    lanes->Report(progress.function, progress.userData, done, total);
    return;
  }
  progress.function(progress.userData, done, total);
  progress.function(progress.userData, done + 1, total);
}

bool DataPlayRaw::SolvingLanesFit() {
  if (!solvingLanes_.load()) return false;
  // Such callbacks run on this thread in the middle of the pass, where they would find the
  // avatars being solved on other threads.
  if (manager_.Callbacks().rawSensorData) return false;
  for (int i = 0; i < std::min(avatarCount_, manager_.AvatarCount()); ++i) {
    if (manager_.AvatarAt(i)->Calibration().IsCalibrating()) return false;
  }
  return true;
}

bool DataPlayRaw::StoringThreadsFit(int avatars) const {
  switch (storingThreads_.load()) {
    case StoringThreads::kAlways:
      return true;
    case StoringThreads::kNever:
      return false;
    case StoringThreads::kAutomatic:
      break;
  }
  // Beside the pass thread, a solving and a storing thread per avatar, each on a core of its
  // own; with fewer cores they would only take turns, and the solving thread stores as well.
  return 2u * static_cast<unsigned>(avatars) + 1u <= std::thread::hardware_concurrency();
}

void DataPlayRaw::SolveAllFrames() {
  {
    FlagOn preCalculating(manager_.Switches().preCalculating);
    frameStarts_.assign(static_cast<std::size_t>(avatarCount_), {});
    std::vector<int> lastFrameId(static_cast<std::size_t>(avatarCount_), -1);
    const std::size_t stride = static_cast<std::size_t>(recordSize_);
    int progressAvatar = -1;
    int starts = 0;
    // Each avatar parses and solves on a lane of its own while this thread cuts and routes the
    // packets in the file's order, as before, and reports the progress.
    SolvingLanes lanes;
    const int laneCount = std::min(avatarCount_, manager_.AvatarCount());
    SolvingLanes* const solving =
        SolvingLanesFit() && lanes.Start(manager_, laneCount, StoringThreadsFit(laneCount))
            ? &lanes
            : nullptr;
    auto failed = [&] { return solving != nullptr ? solving->StoringFailed() : StorageFailed(); };
    for (std::size_t pos = 0; pos + stride <= frameBytes_.size() && !failed(); pos += stride) {
      std::uint8_t* record = frameBytes_.data() + pos;
      const int avatar = AvatarOfRecord(record);
      if (pos == 0 && avatar >= 0) {
        progressAvatar = avatar;
        lastFrameId[static_cast<std::size_t>(avatar)] = record[kRawFrameIdOffset];
        frameStarts_[static_cast<std::size_t>(avatar)].push_back(pos);
      }
      if (avatar < 0) continue;  // no avatar of the file would take it
      PushRecord(record);
      const auto a = static_cast<std::size_t>(avatar);
      const int frameId = record[kRawFrameIdOffset];
      if (frameId == lastFrameId[a] || manager_.AvatarAt(avatar)->Input().Binding().BoneOfSensor(
                                           record[kRawSensorIdOffset]) == -1) {
        continue;
      }
      lastFrameId[a] = frameId;
      frameStarts_[a].push_back(pos);
      if (avatar == progressAvatar) ReportLoadingProgress(++starts, solving);
    }
    if (solving != nullptr) solving->Finish();
    const bool old = IsOldFile();
    for (int i = 0; i < std::min(avatarCount_, manager_.AvatarCount()); ++i) {
      Avatar& avatar = *manager_.AvatarAt(i);
      if (avatar.StoredFrames().StoredFrameCount() > 0 && !old) avatar.Input().EmitParsedFrames();
      frameStarts_[static_cast<std::size_t>(i)].push_back(frameBytes_.size());
    }
    manager_.ResetReceivingCounters();
  }
}

void DataPlayRaw::AlignIntegralState(Avatar& avatar) {
  IntegralState saved = avatar.Solving().SavedIntegralState();
  if (IsOldFile()) {
    // Older files keep no integral state of their own: the primed state is moved to the
    // recorded root position.
    const Eigen::Vector3f root = avatar.StoredFrames().RecordingRootPosition();
    std::uint8_t* first = saved.bytes + kSegmentsOffset + 4;
    const float delta[3] = {root.x() - static_cast<float>(getField<double>(first, 0)),
                            root.y() - static_cast<float>(getField<double>(first + 8, 0)),
                            root.z() - static_cast<float>(getField<double>(first + 16, 0))};
    for (int s = 0; s < kSegmentCount; ++s) {
      std::uint8_t* position = saved.bytes + kSegmentsOffset + s * kSegmentEntrySize + 4;
      for (int k = 0; k < 3; ++k) {
        putField(position + 8 * k, 0, getField<double>(position + 8 * k, 0) + delta[k]);
      }
    }
  }
  avatar.Solving().SetSavedIntegralState(saved);
  avatar.Solving().RestoreSavedIntegralState();
}

void DataPlayRaw::AlignIntegralStates() {
  for (int i = 0; i < std::min(avatarCount_, manager_.AvatarCount()); ++i) {
    AlignIntegralState(*manager_.AvatarAt(i));
  }
}

}  // namespace ck
