/*
 * Forwards each call to one of two singletons: nodes, window objects and pane items go to the
 * scene registry, the on/off switches to the render-state registry. The setters pass the
 * registry's answer back unchanged, and the typed getters undo the loss of type that storing a
 * pointer there brings. No state is kept here, so what a getter returns depends on which setter
 * ran before it.
 */
#include "shared_state_access.h"

#include "easy_spliter.h"
#include "easy_spliter_helper.h"
#include "framewell/scene_cfg_share.h"
#include "render_window.h"
#include "statura/viewra_state_manager.h"

namespace Viewra {

// Looks the singleton up on every call instead of caching it. The result is dereferenced at once,
// so instance() must yield an object whenever a setter or getter is used.
Framewell::SceneCfgShare& SharedStateAccess::registry() {
  return *Framewell::SceneCfgShare::instance();
}

ViewraState::ViewraStateManager& SharedStateAccess::state() {
  return *ViewraState::ViewraStateManager::instance();
}

bool SharedStateAccess::setRootSceneNode(osg::Group* node) {
  return registry().setRootSceneNode(node);
}
bool SharedStateAccess::setDefaultSceneNode(osg::Group* node) {
  return registry().setDefaultSceneNode(node);
}
bool SharedStateAccess::setEnvironmentSceneNode(osg::Group* node) {
  return registry().setEnvironmentSceneNode(node);
}
// The registry spells this setter setCollisionScendNode; the name has to match it. buildSceneRoot
// passes the same node here and to setShadowSceneNode.
bool SharedStateAccess::setCollisionSceneNode(osg::Group* node) {
  return registry().setCollisionScendNode(node);
}
bool SharedStateAccess::setShadowSceneNode(osgShadow::ShadowedScene* node) {
  return registry().setShadowSceneNode(node);
}
bool SharedStateAccess::setCharacterSceneNode(osg::Group* node) {
  return registry().setCharacterSceneNode(node);
}
bool SharedStateAccess::setGroundSceneNode(osg::Switch* node) {
  return registry().setGroundSceneNode(node);
}
bool SharedStateAccess::setOriginMarkerSceneNode(osg::Switch* node) {
  return registry().setOriginMarkerSceneNode(node);
}

bool SharedStateAccess::setMainViewPtr(osgViewer::View* view) {
  return registry().setMainViewPtr(view);
}
bool SharedStateAccess::setCompositeViewer(osgViewer::CompositeViewer* viewer) {
  return registry().setCompositeViewer(viewer);
}
bool SharedStateAccess::setRenderWindowQTSingleThread(QTWidgetRenderSingleThread* window) {
  return registry().setRenderWindowQTSingleThread(window);
}
bool SharedStateAccess::setMainQWidget(QWidget* widget) {
  return registry().setMainQWidget(widget);
}
bool SharedStateAccess::setSpliterHelper(EasySpliterHelper* helper) {
  return registry().setSpliterHelper(helper);
}
bool SharedStateAccess::setMainRootItemPtr(EasySpliterItem* item) {
  return registry().setMainRootItemPtr(item);
}
bool SharedStateAccess::setRootSpliterPtr(EasySpliterItem* item) {
  return registry().setRootSpliterPtr(item);
}
bool SharedStateAccess::setViewSizeDirtyFlag(bool dirty) {
  return registry().setViewSizeDirtyFlag(dirty);
}

// The cast is unchecked. It holds because the matching setter above accepts this very type, so a
// setter and its getter must change type together; a null entry stays null through the cast.
QTWidgetRenderSingleThread* SharedStateAccess::renderWindow() {
  return static_cast<QTWidgetRenderSingleThread*>(registry().getRenderWindowQTSingleThread());
}
EasySpliterHelper* SharedStateAccess::spliterHelper() {
  return static_cast<EasySpliterHelper*>(registry().getSpliterHelper());
}
EasySpliterItem* SharedStateAccess::mainRootItem() {
  return static_cast<EasySpliterItem*>(registry().getMainRootItemPtr());
}
EasySpliterItem* SharedStateAccess::rootSpliter() {
  return static_cast<EasySpliterItem*>(registry().getRootSpliterPtr());
}

// These calls record a value and touch no scene node themselves, so a caller that changes a switch
// has to update the node as well. buildSceneRoot reads the recorded ground, shadow and marker
// values for its starting state.
bool SharedStateAccess::setGroundVisible(bool visible) { return state().setGroundVisible(visible); }
bool SharedStateAccess::setShadowVisible(bool visible) { return state().setShadowVisible(visible); }
bool SharedStateAccess::setOriginMarkerVisible(bool visible) {
  return state().setOriginMarkerVisible(visible);
}
bool SharedStateAccess::setCenterOfMassShow(bool show) { return state().setCenterOfMassShow(show); }
bool SharedStateAccess::setCameraFollowActorRotate(bool follow) {
  return state().setCameraFollowActorRotate(follow);
}

}  // namespace Viewra
