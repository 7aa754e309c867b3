/*
 * Owns one stage player handle and passes roles, header texts, frames and camera bindings to it.
 * Create makes the handle or reuses the one that exists, and Destroy releases it. In between, most
 * calls lock a recursive mutex and do nothing while there is no handle. Header texts can be sent
 * at once or queued per role and sent later by SendQueuedHeaderTexts, while frames go through only
 * after Create has succeeded.
 */
#include "ck/session/stageplay_wrapper.h"

#include <thread>

#include "stagelet/stagelet.h"

namespace ck {

StageplayWrapper::~StageplayWrapper() { Destroy(); }

// Calling it again keeps the existing player and only adjusts its role count. If no player can be
// made it returns null with rendering_ still 0, so PushFrame keeps refusing frames.
void* StageplayWrapper::Create(void* factory, unsigned roles) {
  rendering_ = 0;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (handle_ == nullptr) {
    handle_ = KStageplayCreate(factory, roles, 1, 0);
    if (handle_ == nullptr) return nullptr;
    KStageplaySetFloorColors(kFloorColour1, kFloorColour2, handle_);
    KStageplaySetBackgroundColor(kBackgroundColour, handle_);
  }
  if (static_cast<int>(roles) != roleCount_) {
    roleCount_ = static_cast<int>(roles);
    KStageplaySetRolesNumber(roles, handle_);
  }
  rendering_ = 1;
  return handle_;
}

// Queued texts go with the player, so a later one never shows them. A second call finds a null
// handle and returns, which lets the destructor run after an explicit Destroy.
void StageplayWrapper::Destroy() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  rendering_ = 0;
  queuedTexts_.clear();
  if (handle_ == nullptr) return;
  KStageplayDestroy(handle_, 0, 0, 0);
  handle_ = nullptr;
}

bool StageplayWrapper::HasPlayer() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return handle_ != nullptr;
}

// Without a player the count is dropped, not remembered for the next Create.
void StageplayWrapper::SetRoleCount(unsigned n) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (handle_ == nullptr || static_cast<int>(n) == roleCount_) return;
  roleCount_ = static_cast<int>(n);
  KStageplaySetRolesNumber(n, handle_);
}

// Going through zero roles makes the player take the count anew; roleCount_ itself keeps its
// value.
void StageplayWrapper::ResetRoles() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (handle_ == nullptr) return;
  KStageplaySetRolesNumber(0, handle_);
  KStageplaySetRolesNumber(static_cast<unsigned>(roleCount_), handle_);
}

// The delay runs before this method takes the lock, so that it does not itself hold up frames and
// other calls. The player may be destroyed meanwhile, which is why the handle is checked again
// afterwards.
void StageplayWrapper::SetHeaderText(const char* text, unsigned role) {
  if (!HasPlayer()) return;
  const std::chrono::milliseconds delay(headerDelay_.load());
  if (delay.count() > 0) {
    if (headerWait_) {
      headerWait_(delay);
    } else {
      std::this_thread::sleep_for(delay);
    }
  }
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (handle_ != nullptr) KStageplaySetHeaderText(text, role, handle_);
}

// Keeps one text per role, the newest, in the place of the first. Queuing role 1 "A", role 2 "B",
// role 1 "C" sends "C" to role 1, then "B" to role 2.
void StageplayWrapper::QueueHeaderText(const std::string& text, unsigned role) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (handle_ == nullptr) return;
  for (auto& queued : queuedTexts_) {
    if (queued.first == role) {
      queued.second = text;
      return;
    }
  }
  queuedTexts_.emplace_back(role, text);
}

void StageplayWrapper::SendQueuedHeaderTexts() noexcept {
  for (;;) {
    std::pair<unsigned, std::string> next;
    {
      // The lock covers just the removal, as SetHeaderText may wait. Texts queued during that wait
      // are still sent by this loop.
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      if (queuedTexts_.empty()) return;
      next = std::move(queuedTexts_.front());
      queuedTexts_.pop_front();
    }
    SetHeaderText(next.second.c_str(), next.first);
  }
}

const Commora::BVH_FRAME* StageplayWrapper::PushFrame(unsigned role, unsigned nodeCount,
                                                      const float* channelValues, int channelCount,
                                                      const int* nodeFlags,
                                                      const Commora::BVH_STICKCONTACT* contacts,
                                                      unsigned contactCount,
                                                      const float centreOfMass[3]) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (handle_ == nullptr || rendering_ != 1) return nullptr;
  // A negative channel count becomes 0 instead of a huge unsigned number.
  frameRecord_.count = channelCount > 0 ? static_cast<std::uint64_t>(channelCount) : 0;
  // The values are not copied: the returned record points at the caller's array, and the next
  // PushFrame overwrites it.
  frameRecord_.data = channelValues;
  centreOfMass_ = {centreOfMass[0], centreOfMass[1], centreOfMass[2]};
  KStageplayFlushFrame(&frameRecord_, role, handle_);
  KStageplayLightenJoins(nodeFlags, nodeCount, role, handle_);
  KStagePLayStickContact(contacts, contactCount, role, handle_);
  KStageplayPutGravity(&centreOfMass_, role, handle_);
  return &frameRecord_;
}

Status StageplayWrapper::BindCamera(int camera, unsigned role, int on) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (handle_ == nullptr) return Status();
  if (camera < 0 || camera >= cameraCount_) return Status::Failure(kErrIndexOutOfRange);
  // Switching off passes -1 in place of the role. With a cameraCount_ of 2, cameras 0 and 1 get
  // here and camera 2 fails above.
  KStageplayBindCameraForRole(static_cast<unsigned>(camera), on ? static_cast<int>(role) : -1,
                              handle_);
  return Status();
}

void StageplayWrapper::SetCameraCount(unsigned n) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (handle_ == nullptr || static_cast<int>(n) == cameraCount_) return;
  cameraCount_ = static_cast<int>(n);
  KStageplaySetCameras(n, handle_);
}

void StageplayWrapper::MarkRole(unsigned a, unsigned b) { KStageplayMarkRole(a, b, handle_); }

void StageplayWrapper::AutoResize() {
  if (handle_ != nullptr) KStageplayAutoResize(handle_);
}

}  // namespace ck
