/*
 * Forwards the view host's settings to the scene registry's single instance and hands its answers
 * back, keeping no state itself.
 */
#include "shared_state_access.h"

#include "framewell/scene_cfg_share.h"

namespace Stageplay {

bool SharedStateAccess::setBaseAnimationManager(Animora::BasicAnimationManager* manager) {
  return Framewell::SceneCfgShare::instance()->setBaseAnimationSceneNode(manager);
}

bool SharedStateAccess::setExecDir(const std::string& folder) {
  return Framewell::SceneCfgShare::instance()->setExecDir(folder);
}

}  // namespace Stageplay
