// The library's single bridge to the 3D player behind the player shim: it keeps the player handle,
// the role and camera counts the player was told, a rendering flag, and one mutex that serialises
// the calls that come from solving threads.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "ck/base/status.h"
#include "stagelet/stageplay_records.h"

namespace ck {

class StageplayWrapper {
 public:
  // Colours given to a new player (0x00RRGGBB).
  static constexpr unsigned kFloorColour1 = 0x332F2B;
  static constexpr unsigned kFloorColour2 = 0x2E2724;
  static constexpr unsigned kBackgroundColour = 0x191919;
  static constexpr std::chrono::milliseconds kDefaultHeaderDelay{300};

  StageplayWrapper() = default;
  ~StageplayWrapper();
  StageplayWrapper(const StageplayWrapper&) = delete;
  StageplayWrapper& operator=(const StageplayWrapper&) = delete;

  // Creates the player through the shim (or keeps the existing one) and switches rendering on;
  // null when the factory refuses.
  void* Create(void* factory, unsigned roles);
  void Destroy();
  bool HasPlayer() const;
  // Frames stop reaching the player at once; the player itself stays.
  void StopRendering() { rendering_ = 0; }
  int Rendering() const { return rendering_; }

  void SetRoleCount(unsigned n);
  void ResetRoles();
  // Gives the player time to take the previous change, then sends the text. The wait happens
  // before the bridge's lock is taken, so frames of other avatars are not held up by it.
  void SetHeaderText(const char* text, unsigned role);
  // For a thread that holds the frame road lock: the text (a copy) waits here, so that its wait
  // never holds up frames; a newer text for the same role replaces an older one still waiting.
  void QueueHeaderText(const std::string& text, unsigned role);
  // Sends the waiting texts in order, each as SetHeaderText does; called once the lock is let go.
  void SendQueuedHeaderTexts() noexcept;
  // One solved frame: channel values, highlighted joints, contact points and centre of mass, in
  // that order. Returns the frame record sent, or null when nothing was sent.
  const Commora::BVH_FRAME* PushFrame(unsigned role, unsigned nodeCount, const float* channelValues,
                                      int channelCount, const int* nodeFlags,
                                      const Commora::BVH_STICKCONTACT* contacts,
                                      unsigned contactCount, const float centreOfMass[3]);
  // Failure 20 for a camera outside the cameras the player was given.
  Status BindCamera(int camera, unsigned role, int on);
  void SetCameraCount(unsigned n);
  // Unlocked calls the client makes from its own thread.
  void MarkRole(unsigned a, unsigned b);
  void AutoResize();

  int CameraCount() const { return cameraCount_; }
  void SetHeaderDelay(std::chrono::milliseconds delay) { headerDelay_ = delay.count(); }
  // How a header text waits out a delay above 0: the thread sleeps unless a wait is given here. A
  // caller that must know when a text waits (a test) gives its own, before any header text is
  // sent; null puts the sleep back.
  using HeaderWait = std::function<void(std::chrono::milliseconds delay)>;
  void SetHeaderWait(HeaderWait wait) { headerWait_ = std::move(wait); }

 private:
  // Re-entrant: the player is the client's code, and an operation of it may call back into the
  // library on the same thread (even close the player; every call re-reads the handle).
  mutable std::recursive_mutex mutex_;
  void* handle_ = nullptr;
  int cameraCount_ = 1;
  int roleCount_ = 1;
  Commora::BVH_FRAME frameRecord_;
  Commora::BVH_POSITION centreOfMass_;
  std::atomic<int> rendering_{0};
  std::atomic<std::chrono::milliseconds::rep> headerDelay_{kDefaultHeaderDelay.count()};
  HeaderWait headerWait_;  // set before header texts flow, read by the threads that send them
  std::deque<std::pair<unsigned, std::string>> queuedTexts_;  // role, text; guarded by mutex_
};

}  // namespace ck
