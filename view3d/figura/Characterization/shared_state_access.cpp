/*
 * Passes each write straight to the one render-state manager and hands back its answer, keeping no
 * state of its own. The animation manager comes from elsewhere: the scene registry gives a base
 * pointer, which is narrowed here.
 */
#include "shared_state_access.h"

#include "animora/basic_animation_manager.h"
#include "framewell/scene_cfg_share.h"
#include "statura/viewra_state_manager.h"

namespace Figura {
namespace {

ViewraState::ViewraStateManager& state() { return *ViewraState::ViewraStateManager::instance(); }

}  // namespace

bool SharedStateAccess::setCharacterizationState(FiguraCommonDef::ECharacterizaionState value) {
  return state().setCharacterizationState(value);
}

bool SharedStateAccess::setCameraTraceState(bool trace) {
  return state().setCameraTraceState(trace);
}

bool SharedStateAccess::setCameraTraceIdStr(const std::string& actorId) {
  return state().setCameraTraceIdStr(actorId);
}

bool SharedStateAccess::setCameraTraceMatrix(const osg::Matrixd& matrix) {
  return state().setCameraTraceMatrix(matrix);
}

bool SharedStateAccess::setCurActorPosition(const osg::Vec3d& position) {
  return state().setCurActorPosition(position);
}

bool SharedStateAccess::setBVHContactColor(const std::string& jointName,
                                           const Commora::BVH_STICKCONTACT_COLOR& color) {
  return state().setBVHContactColor(jointName, color);
}

Animora::BasicAnimationManager* SharedStateAccess::animationManager() {
  // The checked cast gives null both for a null pointer and for a manager of another type, so
  // callers need a single test. It needs the full class, which is why this source includes
  // Animora's header.
  return dynamic_cast<Animora::BasicAnimationManager*>(
      Framewell::SceneCfgShare::instance()->getBaseAnimationManager());
}

}  // namespace Figura
