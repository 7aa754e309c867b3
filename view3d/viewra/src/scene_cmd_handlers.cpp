/*
 * Switches parts of the scene on or off in two steps: apply changes the scene node, and finish
 * records the same on() value in the shared state. The two must agree, since the node and the
 * recorded flag are set separately. A missing node is skipped and apply still returns true.
 */
#include "scene_cmd_handlers.h"

#include <osg/Switch>
#include <osgShadow/ShadowedScene>

#include "framewell/scene_cfg_share.h"
#include "scene_root.h"
#include "shared_state_access.h"

namespace Viewra {

namespace {

Framewell::SceneCfgShare& registry() { return *Framewell::SceneCfgShare::instance(); }

// Every child of a switch on or off; nothing to do before the scene is built.
void switchAll(osg::Switch* node, bool on) {
  if (node == nullptr) return;
  if (on) {
    node->setAllChildrenOn();
  } else {
    node->setAllChildrenOff();
  }
}

}  // namespace

bool GroundCmdExcHandler::apply() {
  switchAll(registry().getGroundSceneNode(), on());
  return true;
}

// Returns the setter's own result, whereas apply returns true in every case.
bool GroundCmdExcHandler::finish() { return SharedStateAccess::setGroundVisible(on()); }

bool ShadowCmdExcHandler::apply() {
  if (osgShadow::ShadowedScene* scene = registry().getShadowSceneNode()) {
    applyShadowState(*scene, on());
  }
  return true;
}

bool ShadowCmdExcHandler::finish() { return SharedStateAccess::setShadowVisible(on()); }

bool OriginMakerCmdExcHandler::apply() {
  switchAll(registry().getOriginMarkerSceneNode(), on());
  return true;
}

bool OriginMakerCmdExcHandler::finish() { return SharedStateAccess::setOriginMarkerVisible(on()); }

bool CenterOfMassShowCmdExcHandler::apply() {
  // No node is switched for the centre of mass; apply itself writes the shared flag.
  SharedStateAccess::setCenterOfMassShow(on());
  return true;
}

}  // namespace Viewra
