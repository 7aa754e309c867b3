// The render window's access to the scene registry and the render-state registry: every write of
// the render window to either passes here (the render-state registry opens its setters to this
// class only), and the scene registry's entries that hold the render window's own objects, which
// the registry keeps without their types, are read back here with them.
#pragma once

#include <osg/Group>
#include <osg/Switch>
#include <osgShadow/ShadowedScene>
#include <osgViewer/CompositeViewer>
#include <osgViewer/View>

class QWidget;

namespace Framewell {
class SceneCfgShare;
}
namespace ViewraState {
class ViewraStateManager;
}

namespace Viewra {

class QTWidgetRenderSingleThread;
class EasySpliterHelper;
class EasySpliterItem;

// Static functions only; each setter returns what the registry's setter returned. Everything here
// runs on the GUI thread, as the registries expect (the render-state registry also locks each
// value).
class SharedStateAccess {
 public:
  SharedStateAccess() = delete;

  // Scene registry: the scene nodes of the fixed scene.
  static bool setRootSceneNode(osg::Group* node);
  static bool setDefaultSceneNode(osg::Group* node);
  static bool setEnvironmentSceneNode(osg::Group* node);
  static bool setCollisionSceneNode(osg::Group* node);
  static bool setShadowSceneNode(osgShadow::ShadowedScene* node);
  static bool setCharacterSceneNode(osg::Group* node);
  static bool setGroundSceneNode(osg::Switch* node);
  static bool setOriginMarkerSceneNode(osg::Switch* node);

  // Scene registry: the window, its viewer and the pane layout.
  static bool setMainViewPtr(osgViewer::View* view);
  static bool setCompositeViewer(osgViewer::CompositeViewer* viewer);
  static bool setRenderWindowQTSingleThread(QTWidgetRenderSingleThread* window);
  static bool setMainQWidget(QWidget* widget);
  static bool setSpliterHelper(EasySpliterHelper* helper);
  static bool setMainRootItemPtr(EasySpliterItem* item);
  static bool setRootSpliterPtr(EasySpliterItem* item);
  static bool setViewSizeDirtyFlag(bool dirty);

  // Scene registry: the render window's own objects as registered above, null when none is.
  static QTWidgetRenderSingleThread* renderWindow();
  static EasySpliterHelper* spliterHelper();
  static EasySpliterItem* mainRootItem();
  static EasySpliterItem* rootSpliter();

  // Render-state registry: the switches the scene commands and the camera keep up to date.
  static bool setGroundVisible(bool visible);
  static bool setShadowVisible(bool visible);
  static bool setOriginMarkerVisible(bool visible);
  static bool setCenterOfMassShow(bool show);
  static bool setCameraFollowActorRotate(bool follow);

 private:
  static Framewell::SceneCfgShare& registry();
  static ViewraState::ViewraStateManager& state();
};

}  // namespace Viewra
