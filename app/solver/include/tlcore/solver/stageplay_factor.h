// The application's player factory: the library drives its 3D player through the player shim,
// which forwards each call here; the factor keeps every actor's BVH header text and passes the
// calls on to the view's render provider.
//
// Threads: the forwarding operations run on the solving thread; the provider and the suspended
// flag are set on the GUI thread (both atomic); headerMutex_ guards the header texts, which the
// GUI thread reads.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "stagelet/stageplay_factory.h"
#include "tlcore/solver/actors_manager_base.h"
#include "tlcore/solver/render_provider.h"

namespace tlcore {
namespace solver {
namespace internal {

class StageplayFactor : public stage_play::IStageplayFactory {
 public:
  StageplayFactor() = default;
  ~StageplayFactor() override;

  // Accepts and does nothing else.
  bool Create(unsigned roles, unsigned flag, unsigned reserved) override;
  void Destroy(unsigned a, unsigned b, unsigned c) override;
  void SetRolesNumber(unsigned count) override;
  // Keeps the text for the role; rebuilds the view's skeleton unless suspended.
  bool SetHeaderText(const char* bvhHeaderText, unsigned role) override;
  void FlushFrame(const stage_play::BVH_FRAME* frame, unsigned role) override;
  void LightenJoins(const int* joints, unsigned count, unsigned role) override;
  void PutGravity(const stage_play::BVH_POSITION* point, unsigned role) override;
  // Reports the suspended flag.
  bool SetHeader(const void* header, unsigned size) override;
  void StickContact(const stage_play::BVH_STICKCONTACT* contacts, unsigned count,
                    unsigned role) override;

  // Not owned. Calls that arrive while there is none are dropped.
  void SetRenderProvider(AbstractRenderProvider* provider) { provider_.store(provider); }
  AbstractRenderProvider* GetRenderProvider() const { return provider_.load(); }

  // While suspended, header texts are kept but do not rebuild the view (a recording is opening).
  void Suspend() { suspended_.store(true); }
  void Resume() { suspended_.store(false); }
  bool IsSuspended() const { return suspended_.load(); }

  // The header text last received for the actor's avatar; empty when none was.
  void GetHeaderText(const BaseActor* actor, std::string& out);

 private:
  std::atomic<AbstractRenderProvider*> provider_{nullptr};
  std::atomic<bool> suspended_{false};
  std::mutex headerMutex_;                  // guards headerTexts_
  std::map<int, std::string> headerTexts_;  // by role (avatar index); never shrinks
};

}  // namespace internal
}  // namespace solver
}  // namespace tlcore
