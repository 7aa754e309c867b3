#include "ck/session/multi_avatar_manager.h"

#include <cstring>

#include "ck/base/status.h"
#include "ck/session/avatar.h"
#include "ck/session/data_play_raw.h"
#include "platform/file_system.h"

namespace ck {
namespace {

constexpr int kWholeIdSpace = 255;
constexpr int kSensorsPerActor = 17;

int noAvatarForData() {
  reportFailure(Status::Failure(kErrNoAvatarForData));
  return kErrNoAvatarForData;
}

}  // namespace

RoadHold::RoadHold(MultiAvatarManager& manager)
    : manager_(manager), nested_(manager.Road().HeldByThisThread()) {
  manager_.Road().lock();
}

RoadHold::~RoadHold() {
  manager_.Road().unlock();
  if (!nested_) manager_.PlayerBridge().SendQueuedHeaderTexts();
}

MultiAvatarManager::MultiAvatarManager() : playback_(std::make_unique<DataPlayRaw>(*this)) {
  framer_.SetReceiver(this);
  SetSensorSuitType(1);
}

MultiAvatarManager::~MultiAvatarManager() {
  // The playback thread reads the switches, callbacks and avatars: it is stopped and joined
  // before any of them changes.
  playback_->Release();
  playback_.reset();
  switches_.centreOfMassBroadcast = 0;
  switches_.calculatedDataBroadcast = 0;
  switches_.bvhDataBroadcast = 0;
  switches_.actionRecognition = 0;
  callbacks_.Clear();
  framer_.SetReceiver(nullptr);
  while (!avatars_.empty()) avatars_.pop_back();
  snapshot_.records.clear();
  playerBridge_->Destroy();
  playerBridge_.reset();
  recording_.StopRawExport();
}

Avatar* MultiAvatarManager::AvatarAt(int index) {
  if (index < 0 || index >= AvatarCount()) return nullptr;
  return avatars_[static_cast<std::size_t>(index)].get();
}

Avatar* MultiAvatarManager::CreateAvatar() {
  const RoadHold road(*this);
  const int index = AvatarCount();
  // Made whole before the list changes: when memory or a thread runs out, nothing has changed.
  auto avatar = std::make_unique<Avatar>(*this, index);
  avatar->Input().SetHalfFrequencyMode(switches_.halfFrequencyMode.load() != 0);
  avatars_.reserve(avatars_.size() + 1);
  recording_.StopRawExport();
  avatars_.push_back(std::move(avatar));
  SetSensorSuitType(suitType_);
  Avatar* created = avatars_.back().get();
  created->Outputs().SetPlayerBridge(playerBridge_.get());
  playerBridge_->SetRoleCount(static_cast<unsigned>(index + 1));
  ApplyBvhFormat(*created);
  return created;
}

int MultiAvatarManager::RemoveAvatar(int index) {
  const RoadHold road(*this);
  if (index < 0 || index >= AvatarCount()) return -1;
  recording_.StopRawExport();
  avatars_.erase(avatars_.begin() + index);
  for (int j = 0; j < AvatarCount(); ++j) avatars_[static_cast<std::size_t>(j)]->SetIndex(j);
  UpdateSensorsPerAvatar();
  playerBridge_->SetRoleCount(static_cast<unsigned>(AvatarCount()));
  for (int j = index; j < AvatarCount(); ++j)
    ApplyBvhFormat(*avatars_[static_cast<std::size_t>(j)]);
  return AvatarCount();
}

void MultiAvatarManager::SetSensorSuitType(int type) {
  suitType_ = type;
  UpdateSensorsPerAvatar();
  for (auto& avatar : avatars_) avatar->Calibration().SetSuitType(type);
}

void MultiAvatarManager::SetHalfFrequencyMode(bool on) {
  switches_.halfFrequencyMode = on ? 1 : 0;
  for (auto& avatar : avatars_) avatar->Input().SetHalfFrequencyMode(on);
}

void MultiAvatarManager::SetLostDataFitting(bool on) {
  for (auto& avatar : avatars_) avatar->Input().EnableLostDataFitting(on);
}

void MultiAvatarManager::UpdateSensorsPerAvatar() {
  sensorsPerAvatar_ = (AvatarCount() < 2 || suitType_ != 0) ? kWholeIdSpace : kSensorsPerActor;
}

bool MultiAvatarManager::SensorIdInAvatarBlock(int avatar, long long sensorId) const {
  const long long n = sensorsPerAvatar_;
  const long long low = suitType_ == 1 ? 0 : avatar * n;
  const long long high = suitType_ == 1 ? n : (avatar + 1) * n;
  return sensorId > low && sensorId <= high;
}

void MultiAvatarManager::SetRunningMode(int mode) {
  if (mode == runningMode_) return;
  // The live avatars come back in place of a recording's: its playback ends first, with its
  // thread joined outside the road lock (the thread takes it for every frame). No recording is
  // opened meanwhile.
  const std::unique_lock<std::mutex> lifecycle = playback_->LockLifecycle();
  if (mode == 0) playback_->CloseLocked();
  const RoadHold road(*this);
  if (mode == runningMode_) return;
  if (mode == 1) {
    snapshotAvatarSetups(*this, snapshot_);
  } else if (mode == 0) {
    restoreAvatarSetups(*this, snapshot_);
  }
  runningMode_ = mode;
}

Status MultiAvatarManager::SetDataFolders(const char* appDataFolder, const char* workingFolder) {
  auto fits = [](const char* path) {
    // The stored form adds a '/' and keeps the terminating zero.
    return std::strlen(path) + 2 <= static_cast<std::size_t>(kFolderCapacity);
  };
  if (appDataFolder == nullptr || workingFolder == nullptr ||
      !platform::pathExists(appDataFolder) || !platform::pathExists(workingFolder) ||
      !fits(appDataFolder) || !fits(workingFolder)) {
    return Status::Failure(kErrIllegalFolders);
  }
  auto store = [](char* field, const char* path) {
    std::memset(field, 0, kFolderCapacity);
    const std::size_t length = std::strlen(path);
    std::memcpy(field, path, length);
    if (length == 0 || path[length - 1] != '/') field[length] = '/';
  };
  store(appDataFolder_, appDataFolder);
  store(workingFolder_, workingFolder);
  return Status();
}

void MultiAvatarManager::Push(int avatarOrMinus1, const std::uint8_t* data, int length) {
  // Bytes pushed while another thread pre-calculates a recording are dropped (see
  // OnRawBlockParsed) without waiting for the pass.
  const std::thread::id replaying = replayThread_.load();
  if (replaying != std::thread::id() && replaying != std::this_thread::get_id()) return;
  // One hold for the whole chunk: its packets are solved together, and other calls wait for the
  // chunk rather than between its packets.
  const RoadHold road(*this);
  framer_.Push(avatarOrMinus1, data, length);
}

int MultiAvatarManager::OnRawBlockParsed(int avatarOrMinus1, const std::uint8_t* packet, int) {
  // Only the framer calls this, with packets whose CRC it has checked.
  if (!isFramedSensorPacket(packet)) return 0;
  // While a recording is pre-calculated, its own packets are the only ones that may reach the
  // avatars: packets pushed meanwhile by another thread are dropped, not stored among the
  // recording's frames (and their thread does not wait for the whole pass).
  const std::thread::id replaying = replayThread_.load();
  if (replaying != std::thread::id() && replaying != std::this_thread::get_id()) return 0;
  const RoadHold road(*this);
  // A packet for no avatar is a failure of the frame road: no caller waits for it as a status.
  if (avatarOrMinus1 != -1 && (avatarOrMinus1 < 0 || avatarOrMinus1 >= AvatarCount())) {
    return noAvatarForData();
  }
  std::memcpy(routedRecord_, packet, kSensorPacketLength);
  int avatar = avatarOrMinus1;
  if (avatar == -1) {
    avatar = (packet[kSensorIdOffset] - 1) / sensorsPerAvatar_;
    if (avatar >= AvatarCount()) return noAvatarForData();
  }
  routedRecord_[kSensorPacketLength] = static_cast<std::uint8_t>(avatar);
  recording_.Push(routedRecord_);
  avatars_[static_cast<std::size_t>(avatar)]->Input().OnDevicePacket(packet);
  return 0;
}

void MultiAvatarManager::ResetReceivingCounters() {
  for (auto& avatar : avatars_) avatar->Input().ResetReceivingCounters();
}

void MultiAvatarManager::ApplyBvhFormat(Avatar& avatar) {
  avatar.Outputs().SetBvhFormat(bvhWithDisplacement_, bvhRotationOrder_);
  avatar.Outputs().SendHierarchyTextToPlayer();
}

void MultiAvatarManager::SetBvhFormat(int withDisplacement, int rotationOrder) {
  bvhWithDisplacement_ = withDisplacement;
  bvhRotationOrder_ = rotationOrder;
  for (auto& avatar : avatars_) ApplyBvhFormat(*avatar);
}

void MultiAvatarManager::ConfigureBvhPackets() {
  for (auto& avatar : avatars_)
    avatar->Outputs().ConfigureBvhPacket(avatar->Outputs().BvhWithDisplacement());
}

void MultiAvatarManager::ResetPlayerRoles() { playerBridge_->ResetRoles(); }

void MultiAvatarManager::RebindPlayer() {
  for (auto& avatar : avatars_) {
    avatar->Outputs().SetPlayerBridge(playerBridge_.get());
    ApplyBvhFormat(*avatar);
  }
}

int MultiAvatarManager::ZeroOutPosition(int avatar) {
  Avatar* a = AvatarAt(avatar);
  if (a == nullptr) return -1;
  a->Solving().ZeroOutPosition();
  return 0;
}

}  // namespace ck
