// The scene registry: where the 3D view libraries find each other's scene nodes, viewer and layout
// objects without linking to each other.
#pragma once

#include <string>

#include "framewell/framewell_export.h"

class QWidget;
namespace osg {
class Group;
class NodeCallback;
class Switch;
}  // namespace osg
namespace osgShadow {
class ShadowedScene;
}
namespace osgViewer {
class View;
class CompositeViewer;
}  // namespace osgViewer

namespace Framewell {

// One per process. It only holds plain pointers: it never creates, owns, checks or frees what
// they point to, and an entry holds whatever was registered last until the registering part
// replaces or clears it. A reader uses an entry only while the registering part keeps the object
// alive.
//
// The registry lies below the libraries that fill it and names none of their types: it holds the
// animation manager as the update callback it is, the render window as the widget it is, and the
// render window's layout objects (and three entries that nothing fills) as plain addresses, which
// only the library that registered an object casts back to its type. Each entry has a public
// setter; the library that makes an object registers it (Viewra its scene, window and layouts, the
// view host the animation manager and the executable directory).
//
// Threads: no lock. Registrations and lookups happen on the render window's thread (the GUI
// thread); only instance() and releaseIns() are safe from any thread.
class FRAMEWELL_EXPORT SceneCfgShare {
 public:
  static SceneCfgShare* instance();
  static void releaseIns();

  // Copies hold the same pointers, not copies of the objects.
  SceneCfgShare(const SceneCfgShare&) = default;
  SceneCfgShare& operator=(const SceneCfgShare&) = default;
  // Only releaseIns() destroys the registry; a copy's maker destroys the copy.
  virtual ~SceneCfgShare();

  osg::Group* getRootScenNode() const { return m_rootSceneNode; }
  osg::Group* getDefaultSceneNode() const { return m_defaultSceneNode; }
  osg::Group* getCollisionSceneNode() const { return m_collisionSceneNode; }
  osgShadow::ShadowedScene* getShadowSceneNode() const { return m_shadowSceneNode; }
  osg::Group* getCharacterSceneNode() const { return m_characterSceneNode; }
  osgViewer::View* getMainViewPtr() const { return m_mainView; }
  osgViewer::CompositeViewer* getCompositeViewer() const { return m_compositeViewer; }
  osg::Switch* getGroundSceneNode() const { return m_groundSceneNode; }
  osg::Switch* getOriginMarkerSceneNode() const { return m_originMarkerSceneNode; }
  // The skeletal-animation manager (Animora's) that plays the characters' animations.
  osg::NodeCallback* getBaseAnimationManager() const { return m_animationManager; }
  void* getRenderForHwnd() const { return m_renderForHwnd; }
  void* getRenderWindowQT() const { return m_renderWindowQT; }
  void* getMainCameraViewEventHandler() const { return m_mainCameraViewEventHandler; }
  // The render window (Viewra's), a widget.
  QWidget* getRenderWindowQTSingleThread() const { return m_renderWindowQTSingleThread; }
  QWidget* getMainQWidget() const { return m_mainQWidget; }
  std::string GetExecDir() const { return m_execDir; }
  // The render window's pane list and layout items (Viewra's).
  void* getSpliterHelper() const { return m_spliterHelper; }
  void* getMainRootItemPtr() const { return m_mainRootItem; }
  void* getRootSpliterPtr() const { return m_rootSpliter; }
  bool getViewSizeDirtyFlag() const { return m_viewSizeDirty; }

  // Each stores its argument and returns true.
  bool setRootSceneNode(osg::Group* node);
  bool setDefaultSceneNode(osg::Group* node);
  bool setEnvironmentSceneNode(osg::Group* node);
  bool setCollisionScendNode(osg::Group* node);
  bool setShadowSceneNode(osgShadow::ShadowedScene* node);
  bool setCharacterSceneNode(osg::Group* node);
  bool setMainViewPtr(osgViewer::View* view);
  bool setCompositeViewer(osgViewer::CompositeViewer* viewer);
  bool setGroundSceneNode(osg::Switch* node);
  bool setOriginMarkerSceneNode(osg::Switch* node);
  bool setBaseAnimationSceneNode(osg::NodeCallback* manager);
  bool setRenderForHwnd(void* render);
  bool setRenderWindowQT(void* render);
  bool setMainCameraViewEventHandler(void* handler);
  bool setRenderWindowQTSingleThread(QWidget* render);
  bool setMainQWidget(QWidget* widget);
  // Copies the text (nothing is copied when it is the registry's own).
  bool setExecDir(const std::string& folder);
  bool setSpliterHelper(void* helper);
  bool setMainRootItemPtr(void* item);
  bool setRootSpliterPtr(void* item);
  bool setViewSizeDirtyFlag(bool dirty);

 private:
  SceneCfgShare();

  osg::Group* m_rootSceneNode = nullptr;
  osg::Group* m_defaultSceneNode = nullptr;
  osg::Group* m_environmentSceneNode = nullptr;  // registered, never read back
  osg::Group* m_collisionSceneNode = nullptr;
  osgShadow::ShadowedScene* m_shadowSceneNode = nullptr;
  osg::Group* m_characterSceneNode = nullptr;
  osgViewer::View* m_mainView = nullptr;
  osgViewer::CompositeViewer* m_compositeViewer = nullptr;
  osg::Switch* m_groundSceneNode = nullptr;
  osg::Switch* m_originMarkerSceneNode = nullptr;
  osg::NodeCallback* m_animationManager = nullptr;
  void* m_renderForHwnd = nullptr;
  void* m_renderWindowQT = nullptr;
  void* m_mainCameraViewEventHandler = nullptr;
  QWidget* m_renderWindowQTSingleThread = nullptr;
  QWidget* m_mainQWidget = nullptr;
  std::string m_execDir;
  void* m_spliterHelper = nullptr;
  void* m_mainRootItem = nullptr;
  void* m_rootSpliter = nullptr;
  bool m_viewSizeDirty = false;
};

}  // namespace Framewell
