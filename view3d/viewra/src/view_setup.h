// The views of the composite viewer: how one is made and how each is placed on its pane.
#pragma once

#include <osg/GraphicsContext>
#include <osg/ref_ptr>
#include <osgViewer/CompositeViewer>
#include <osgViewer/View>

#include "easy_spliter.h"

namespace Viewra {

class EasySpliterHelper;

// How every view looks at the scene.
constexpr double kFieldOfViewDegrees = 30.0;
constexpr double kNearPlane = 1.0;
constexpr double kFarPlane = 10000.0;
constexpr float kClearGrey = 0.1f;

// A viewport in device pixels with its origin at the bottom left, and the aspect of its pane.
struct PaneViewport {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  double aspect = 1.0;
};

// Turns a pane (widget pixels, origin top left) of the root rectangle into a viewport. A pane
// within 3 pixels of the bottom or right edge reaches that edge.
PaneViewport paneViewport(const SpliterRect& pane, const SpliterRect& root, double pixelRatio);

// Gives the view's camera the pane's viewport and a projection of the pane's aspect.
void placeViewOnPane(osgViewer::View& view, const SpliterRect& pane, const SpliterRect& root,
                     double pixelRatio);

// View i on pane i, in the viewer's order; with fewer than two panes the first view takes the whole
// root rectangle.
void placeViewsOnPanes(osgViewer::CompositeViewer& viewer, const EasySpliterHelper& paneList,
                       double pixelRatio);

// Makes a view that draws the registry's scene into the context through the viewport, with its own
// orbit camera at home and the Escape handler, and adds it to the viewer.
osgViewer::View* addSceneView(osgViewer::CompositeViewer& viewer, osg::GraphicsContext* context,
                              const PaneViewport& viewport);

}  // namespace Viewra
