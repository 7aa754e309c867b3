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
  switchAll(registry().getGroundSceneNode(), m_visible);
  return true;
}

bool GroundCmdExcHandler::finish() { return SharedStateAccess::setGroundVisible(m_visible); }

bool ShadowCmdExcHandler::apply() {
  if (osgShadow::ShadowedScene* scene = registry().getShadowSceneNode()) {
    applyShadowState(*scene, m_visible);
  }
  return true;
}

bool ShadowCmdExcHandler::finish() { return SharedStateAccess::setShadowVisible(m_visible); }

bool OriginMakerCmdExcHandler::apply() {
  switchAll(registry().getOriginMarkerSceneNode(), m_visible);
  return true;
}

bool OriginMakerCmdExcHandler::finish() {
  return SharedStateAccess::setOriginMarkerVisible(m_visible);
}

bool CenterOfMassShowCmdExcHandler::apply() {
  SharedStateAccess::setCenterOfMassShow(m_show);
  return true;
}

}  // namespace Viewra
