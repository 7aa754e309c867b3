/*
 * Passes header texts, frames, joints, gravity points and contacts for each role on to the current
 * render provider, and drops them when there is none. Each method loads the provider pointer once
 * and works with that copy, so the null test and the call concern the same provider. Header texts
 * are also kept here under a mutex for GetHeaderText.
 */
#include "tlcore/solver/stageplay_factor.h"

namespace tlcore {
namespace solver {
namespace internal {

StageplayFactor::~StageplayFactor() = default;

bool StageplayFactor::Create(unsigned, unsigned, unsigned) { return true; }

void StageplayFactor::Destroy(unsigned, unsigned, unsigned) {}

void StageplayFactor::SetRolesNumber(unsigned count) {
  if (AbstractRenderProvider* provider = provider_.load()) provider->RequireActorsCount(count);
}

bool StageplayFactor::SetHeaderText(const char* bvhHeaderText, unsigned role) {
  {
    // The text is stored before the suspension and provider checks, so GetHeaderText can return it
    // in both cases. The inner block releases the mutex before the provider is called.
    std::lock_guard<std::mutex> lock(headerMutex_);
    headerTexts_[static_cast<int>(role)] = bvhHeaderText != nullptr ? bvhHeaderText : "";
  }
  // While suspended, the header is reported as accepted although no hierarchy is built.
  if (suspended_.load()) return true;
  AbstractRenderProvider* provider = provider_.load();
  return provider != nullptr && provider->BuildBvhHierarchy(bvhHeaderText, role);
}

void StageplayFactor::FlushFrame(const stage_play::BVH_FRAME* frame, unsigned role) {
  if (AbstractRenderProvider* provider = provider_.load()) provider->FlushFrame(frame, role);
}

void StageplayFactor::LightenJoins(const int* joints, unsigned count, unsigned role) {
  if (AbstractRenderProvider* provider = provider_.load()) {
    provider->LightenJoint(joints, count, role);
  }
}

void StageplayFactor::PutGravity(const stage_play::BVH_POSITION* point, unsigned role) {
  AbstractRenderProvider* provider = provider_.load();
  if (provider == nullptr || point == nullptr) return;
  // The array lives only for the duration of the call.
  const float position[3] = {point->x, point->y, point->z};
  provider->PutGravity(position, role);
}

bool StageplayFactor::SetHeader(const void*, unsigned) { return suspended_.load(); }

void StageplayFactor::StickContact(const stage_play::BVH_STICKCONTACT* contacts, unsigned count,
                                   unsigned role) {
  if (AbstractRenderProvider* provider = provider_.load()) {
    provider->StickContact(contacts, count, role);
  }
}

void StageplayFactor::GetHeaderText(const BaseActor* actor, std::string& out) {
  if (actor == nullptr) {
    out.clear();
    return;
  }
  // Held while the text is copied, since SetHeaderText may replace it from another thread.
  std::lock_guard<std::mutex> lock(headerMutex_);
  out = headerTexts_[actor->GetAvatarIndex()];
}

}  // namespace internal
}  // namespace solver
}  // namespace tlcore
