// The scene registry: where the 3D view libraries find each other's scene nodes, viewer and layout
// objects without linking to each other.
#pragma once

#include <string>

#include "framewell/framewell_export.h"

class QWidget;
namespace osg {
class Group;
class Switch;
}  // namespace osg
namespace osgShadow {
class ShadowedScene;
}
namespace osgViewer {
class View;
class CompositeViewer;
}  // namespace osgViewer
namespace Animora {
class BasicAnimationManager;
}
namespace Viewra {
class RenderForHwnd;
class QTWidgetRender;
class ViewerResizeHandler;
class QTWidgetRenderSingleThread;
class EasySpliterHelper;
class EasySpliterItem;
// The render window's own access class (defined in its sources) registers its objects here.
class SharedStateAccess;
}  // namespace Viewra
namespace Stageplay {
// The view host's access class registers the animation manager and the executable directory.
class SharedStateAccess;
}  // namespace Stageplay

namespace Framewell {

// One per process. It only holds plain pointers: it never creates, owns, checks or frees what
// they point to, and an entry holds whatever was registered last until the registering part
// replaces or clears it. A reader uses an entry only while the registering part keeps the object
// alive.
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

  osg::Group* getRootScenNode() const { return m_rootSceneNode; }
  osg::Group* getDefaultSceneNode() const { return m_defaultSceneNode; }
  osg::Group* getCollisionSceneNode() const { return m_collisionSceneNode; }
  osgShadow::ShadowedScene* getShadowSceneNode() const { return m_shadowSceneNode; }
  osg::Group* getCharacterSceneNode() const { return m_characterSceneNode; }
  osgViewer::View* getMainViewPtr() const { return m_mainView; }
  osgViewer::CompositeViewer* getCompositeViewer() const { return m_compositeViewer; }
  osg::Switch* getGroundSceneNode() const { return m_groundSceneNode; }
  osg::Switch* getOriginMarkerSceneNode() const { return m_originMarkerSceneNode; }
  Animora::BasicAnimationManager* getBaseAnimationManager() const { return m_animationManager; }
  Viewra::RenderForHwnd* getRenderForHwnd() const { return m_renderForHwnd; }
  Viewra::QTWidgetRender* getRenderWindowQT() const { return m_renderWindowQT; }
  Viewra::ViewerResizeHandler* getMainCameraViewEventHandler() const {
    return m_mainCameraViewEventHandler;
  }
  Viewra::QTWidgetRenderSingleThread* getRenderWindowQTSingleThread() const {
    return m_renderWindowQTSingleThread;
  }
  QWidget* getMainQWidget() const { return m_mainQWidget; }
  std::string GetExecDir() const { return m_execDir; }
  Viewra::EasySpliterHelper* getSpliterHelper() const { return m_spliterHelper; }
  Viewra::EasySpliterItem* getMainRootItemPtr() const { return m_mainRootItem; }
  Viewra::EasySpliterItem* getRootSpliterPtr() const { return m_rootSpliter; }
  bool getViewSizeDirtyFlag() const { return m_viewSizeDirty; }

 private:
  friend class Viewra::SharedStateAccess;
  friend class Stageplay::SharedStateAccess;

  SceneCfgShare();
  virtual ~SceneCfgShare();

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
  bool setBaseAnimationSceneNode(Animora::BasicAnimationManager* manager);
  bool setRenderForHwnd(Viewra::RenderForHwnd* render);
  bool setRenderWindowQT(Viewra::QTWidgetRender* render);
  bool setMainCameraViewEventHandler(Viewra::ViewerResizeHandler* handler);
  bool setRenderWindowQTSingleThread(Viewra::QTWidgetRenderSingleThread* render);
  bool setMainQWidget(QWidget* widget);
  bool setExecDir(const std::string& folder);
  bool setSpliterHelper(Viewra::EasySpliterHelper* helper);
  bool setMainRootItemPtr(Viewra::EasySpliterItem* item);
  bool setRootSpliterPtr(Viewra::EasySpliterItem* item);
  bool setViewSizeDirtyFlag(bool dirty);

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
  Animora::BasicAnimationManager* m_animationManager = nullptr;
  Viewra::RenderForHwnd* m_renderForHwnd = nullptr;
  Viewra::QTWidgetRender* m_renderWindowQT = nullptr;
  Viewra::ViewerResizeHandler* m_mainCameraViewEventHandler = nullptr;
  Viewra::QTWidgetRenderSingleThread* m_renderWindowQTSingleThread = nullptr;
  QWidget* m_mainQWidget = nullptr;
  std::string m_execDir;
  Viewra::EasySpliterHelper* m_spliterHelper = nullptr;
  Viewra::EasySpliterItem* m_mainRootItem = nullptr;
  Viewra::EasySpliterItem* m_rootSpliter = nullptr;
  bool m_viewSizeDirty = false;
};

}  // namespace Framewell
