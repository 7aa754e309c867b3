/*
 * Converts pane rectangles into camera viewports and projections, and makes the views that use
 * them. paneViewport does the arithmetic, and both the placing functions and addSceneView end in
 * applyViewport, so viewport and aspect change together.
 */
#include "view_setup.h"

#include <osg/Viewport>

#include <algorithm>

#include "camera_manipulator.h"
#include "easy_spliter_helper.h"
#include "framewell/scene_cfg_share.h"
#include "render_event_handlers.h"

namespace Viewra {

namespace {

// Panes this close to the bottom or right edge are stretched to it.
constexpr int kEdgeSnap = 3;

void applyViewport(osg::Camera& camera, const PaneViewport& viewport) {
  camera.setViewport(viewport.x, viewport.y, viewport.width, viewport.height);
  camera.setProjectionMatrixAsPerspective(kFieldOfViewDegrees, viewport.aspect, kNearPlane,
                                          kFarPlane);
}

}  // namespace

PaneViewport paneViewport(const SpliterRect& pane, const SpliterRect& root, double pixelRatio) {
  // Flips y, since widgets count from the top and viewports from the bottom. With a root height of
  // 600, a pane at y = 298 of height 300 leaves a gap of 2, so bottom becomes 0 and height 302; at
  // pixel ratio 1.5 that is 453 device pixels. A negative gap, from a pane past the edge, is cut
  // to the edge likewise.
  int bottom = root.height - pane.y - pane.height;
  int height = pane.height;
  if (bottom < kEdgeSnap) {
    bottom = 0;
    height = root.height - pane.y;
  }
  const int width = root.width - pane.x - pane.width < kEdgeSnap ? root.width - pane.x : pane.width;
  PaneViewport viewport;
  viewport.x = static_cast<int>(pane.x * pixelRatio);
  viewport.y = static_cast<int>(bottom * pixelRatio);
  viewport.width = static_cast<int>(width * pixelRatio);
  viewport.height = static_cast<int>(height * pixelRatio);
  // Taken before scaling, so truncation to whole device pixels does not alter it; the height must
  // not be zero.
  viewport.aspect = static_cast<double>(width) / static_cast<double>(height);
  return viewport;
}

void placeViewOnPane(osgViewer::View& view, const SpliterRect& pane, const SpliterRect& root,
                     double pixelRatio) {
  applyViewport(*view.getCamera(), paneViewport(pane, root, pixelRatio));
}

void placeViewsOnPanes(osgViewer::CompositeViewer& viewer, const EasySpliterHelper& paneList,
                       double pixelRatio) {
  if (paneList.rootItem() == nullptr || viewer.getNumViews() == 0) return;
  const SpliterRect root = paneList.rootItem()->getRect();
  const auto& panes = paneList.panes();
  if (panes.size() < 2) {
    placeViewOnPane(*viewer.getView(0), root, root, pixelRatio);
    return;
  }
  // Surplus views keep the viewport they had, and surplus panes get no view.
  const unsigned int count =
      std::min<unsigned int>(viewer.getNumViews(), static_cast<unsigned int>(panes.size()));
  for (unsigned int i = 0; i < count; ++i) {
    placeViewOnPane(*viewer.getView(i), panes[i]->getRect(), root, pixelRatio);
  }
}

osgViewer::View* addSceneView(osgViewer::CompositeViewer& viewer, osg::GraphicsContext* context,
                              const PaneViewport& viewport) {
  const Framewell::SceneCfgShare& registry = *Framewell::SceneCfgShare::instance();
  osg::ref_ptr<osgViewer::View> view = new osgViewer::View;
  viewer.addView(view);
  osg::Camera& camera = *view->getCamera();
  camera.setGraphicsContext(context);
  camera.setClearColor(osg::Vec4(kClearGrey, kClearGrey, kClearGrey, 1.0f));
  applyViewport(camera, viewport);
  view->setSceneData(registry.getRootScenNode());

  osg::ref_ptr<SceneGraphCameraManipulator> manipulator = new SceneGraphCameraManipulator;
  manipulator->setFrameStamp(viewer.getFrameStamp());
  // False puts off the move to the home position. This call also hands the manipulator the view's
  // scene data as its node, so setNode must follow it, and home() must follow setNode.
  view->setCameraManipulator(manipulator, false);
  // The camera orbits the ground and the origin marker, not whatever the characters add.
  manipulator->setNode(registry.getDefaultSceneNode());
  view->home();
  view->addEventHandler(new QtEscKeyEventHandler);
  // The viewer's reference keeps the view alive after the local one ends.
  return view.get();
}

}  // namespace Viewra
