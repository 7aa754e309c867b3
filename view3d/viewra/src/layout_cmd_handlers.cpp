/*
 * Splits the view in two steps that meet only in the shared state: prepare builds the panes and
 * stores them through the shared pane list, then apply reads that list back, removes the views of
 * the earlier layout and matches views to panes. So apply depends on prepare having run. A size
 * change keeps both panes and views and only places them again.
 */
#include "layout_cmd_handlers.h"

#include <osgViewer/CompositeViewer>
#include <osgViewer/View>

#include <memory>
#include <vector>

#include "easy_spliter.h"
#include "easy_spliter_helper.h"
#include "framewell/scene_cfg_share.h"
#include "render_window.h"
#include "shared_state_access.h"
#include "view_setup.h"

namespace Viewra {

namespace {

Framewell::SceneCfgShare& registry() { return *Framewell::SceneCfgShare::instance(); }

int paneCountOf(Commora::ViewLayout layout) {
  switch (layout) {
    case Commora::ViewLayoutSingle:
      return 1;
    case Commora::ViewLayoutDouble:
      return 2;
    case Commora::ViewLayoutTriple:
      return 3;
    case Commora::ViewLayoutQuadruple:
      return 4;
  }
  return 0;  // not a layout: no panes
}

}  // namespace

bool ViewControlForQTCmdExcHandler::prepare() {
  EasySpliterItem* rootItem = SharedStateAccess::mainRootItem();
  EasySpliterHelper* paneList = SharedStateAccess::spliterHelper();
  if (rootItem == nullptr || paneList == nullptr) return false;
  std::vector<std::unique_ptr<EasySpliterItem>> panes;
  for (int i = 0; i < paneCountOf(m_layout); ++i) {
    auto pane = std::make_unique<EasySpliter>();
    // Every pane starts with the root's whole frame rectangle, before arrange takes them over.
    pane->setRect(rootItem->getFrameRect());
    panes.push_back(std::move(pane));
  }
  SharedStateAccess::setRootSpliterPtr(paneList->arrange(std::move(panes)));
  return true;
}

bool ViewControlForQTCmdExcHandler::apply() {
  EasySpliterItem* rootItem = SharedStateAccess::mainRootItem();
  EasySpliterHelper* paneList = SharedStateAccess::spliterHelper();
  osgViewer::CompositeViewer* viewer = registry().getCompositeViewer();
  osgViewer::View* mainView = registry().getMainViewPtr();
  // Everything is checked before the first view is removed, so a false return leaves the viewer as
  // it was.
  if (rootItem == nullptr || paneList == nullptr || paneList->panes().empty() ||
      viewer == nullptr || mainView == nullptr) {
    return false;
  }
  // Runs backwards because removing a view moves the later ones down an index. With views 0 to 2
  // and the main view at 0, it removes 2, then 1. The test comes before the decrement, so the
  // unsigned index is never used wrapped, even with no views.
  for (unsigned int i = viewer->getNumViews(); i-- > 0;) {
    osgViewer::View* view = viewer->getView(i);
    if (view != mainView) viewer->removeView(view);
  }
  const SpliterRect root = rootItem->getRect();
  const auto& panes = paneList->panes();
  placeViewOnPane(*mainView, panes[0]->getRect(), root, m_pixelRatio);
  // The added views draw into the main view's context, so all panes share one window.
  osg::GraphicsContext* context = mainView->getCamera()->getGraphicsContext();
  for (std::size_t i = 1; i < panes.size(); ++i) {
    addSceneView(*viewer, context, paneViewport(panes[i]->getRect(), root, m_pixelRatio));
  }
  return true;
}

bool ViewSizeChangeExcHandler::apply() {
  EasySpliterHelper* paneList = SharedStateAccess::spliterHelper();
  osgViewer::CompositeViewer* viewer = registry().getCompositeViewer();
  if (paneList == nullptr || paneList->panes().empty() || viewer == nullptr) return false;
  QTWidgetRenderSingleThread* window = SharedStateAccess::renderWindow();
  // Without a registered render window the ratio falls back to 1.0.
  placeViewsOnPanes(*viewer, *paneList,
                    window != nullptr ? window->devicePixelRatioAtStart() : 1.0);
  return true;
}

}  // namespace Viewra
