/*
 * Keeps one shared registry of the scene's nodes, viewers, window objects and a few plain
 * settings, which setters fill one entry at a time. instance() reaches the registry through a
 * singleton slot, and releaseIns() hands the slot the function that deletes it. All setters but
 * setExecDir go through store, which overwrites the entry without looking at the old or new value,
 * so a null pointer clears an entry and the answer is still true.
 */
#include "framewell/scene_cfg_share.h"

#include "commora/singleton_slot.h"

namespace Framewell {

namespace {

Commora::SingletonSlot<SceneCfgShare> g_instance;

// T is deduced from both arguments, so an entry must have exactly the type of its setter's
// parameter. The node and widget entries are therefore raw pointers that hold no reference:
// whoever sets one keeps the object alive, or sets null before it goes.
template <typename T>
bool store(T& entry, T value) {
  entry = value;
  return true;
}

}  // namespace

SceneCfgShare* SceneCfgShare::instance() {
  return g_instance.get([] { return new SceneCfgShare; });
}

void SceneCfgShare::releaseIns() {
  g_instance.release([](SceneCfgShare* registry) { delete registry; });
}

SceneCfgShare::SceneCfgShare() = default;
SceneCfgShare::~SceneCfgShare() = default;

bool SceneCfgShare::setRootSceneNode(osg::Group* node) { return store(m_rootSceneNode, node); }
bool SceneCfgShare::setDefaultSceneNode(osg::Group* node) {
  return store(m_defaultSceneNode, node);
}
bool SceneCfgShare::setEnvironmentSceneNode(osg::Group* node) {
  return store(m_environmentSceneNode, node);
}
bool SceneCfgShare::setCollisionScendNode(osg::Group* node) {
  return store(m_collisionSceneNode, node);
}
bool SceneCfgShare::setShadowSceneNode(osgShadow::ShadowedScene* node) {
  return store(m_shadowSceneNode, node);
}
bool SceneCfgShare::setCharacterSceneNode(osg::Group* node) {
  return store(m_characterSceneNode, node);
}
bool SceneCfgShare::setMainViewPtr(osgViewer::View* view) { return store(m_mainView, view); }
bool SceneCfgShare::setCompositeViewer(osgViewer::CompositeViewer* viewer) {
  return store(m_compositeViewer, viewer);
}
bool SceneCfgShare::setGroundSceneNode(osg::Switch* node) { return store(m_groundSceneNode, node); }
bool SceneCfgShare::setOriginMarkerSceneNode(osg::Switch* node) {
  return store(m_originMarkerSceneNode, node);
}
bool SceneCfgShare::setBaseAnimationSceneNode(osg::NodeCallback* manager) {
  return store(m_animationManager, manager);
}
bool SceneCfgShare::setRenderForHwnd(void* render) { return store(m_renderForHwnd, render); }
bool SceneCfgShare::setRenderWindowQT(void* render) { return store(m_renderWindowQT, render); }
bool SceneCfgShare::setMainCameraViewEventHandler(void* handler) {
  return store(m_mainCameraViewEventHandler, handler);
}
bool SceneCfgShare::setRenderWindowQTSingleThread(QWidget* render) {
  return store(m_renderWindowQTSingleThread, render);
}
bool SceneCfgShare::setMainQWidget(QWidget* widget) { return store(m_mainQWidget, widget); }
// A caller may pass the registry's own folder string back in; the address test then skips the
// copy.
bool SceneCfgShare::setExecDir(const std::string& folder) {
  if (&folder != &m_execDir) m_execDir = folder;
  return true;
}
bool SceneCfgShare::setSpliterHelper(void* helper) { return store(m_spliterHelper, helper); }
bool SceneCfgShare::setMainRootItemPtr(void* item) { return store(m_mainRootItem, item); }
bool SceneCfgShare::setRootSpliterPtr(void* item) { return store(m_rootSpliter, item); }
bool SceneCfgShare::setViewSizeDirtyFlag(bool dirty) { return store(m_viewSizeDirty, dirty); }

}  // namespace Framewell
