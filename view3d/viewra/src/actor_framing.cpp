/*
 * Compares whether the characters have a valid bound with the answer of the previous call. On a
 * change from hidden to shown it measures their box once, then sets centre and distance in each
 * view that has an orbit camera and a perspective projection.
 */
#include "actor_framing.h"

#include <osg/ComputeBoundsVisitor>
#include <osgGA/OrbitManipulator>

#include <algorithm>
#include <cmath>

namespace Viewra {

void ActorFraming::update(osgViewer::CompositeViewer& viewer, osg::Node* characters) {
  // A character's switches stay off until its first frame is posed: no bound before.
  const bool inView = characters != nullptr && characters->getBound().valid();
  const bool arrived = inView && !m_inView;
  // Stored before the early returns, so one arrival is handled once.
  m_inView = inView;
  if (!arrived) return;

  osg::ComputeBoundsVisitor bounds;
  characters->accept(bounds);
  const osg::BoundingBox& box = bounds.getBoundingBox();
  if (!box.valid()) return;
  const double height = std::max<double>(box.zMax() - box.zMin(), kSmallestExtent);
  const double width =
      std::max<double>({box.xMax() - box.xMin(), box.yMax() - box.yMin(), kSmallestExtent});
  for (unsigned int i = 0; i < viewer.getNumViews(); ++i) {
    osgViewer::View* view = viewer.getView(i);
    auto* camera = dynamic_cast<osgGA::OrbitManipulator*>(view->getCameraManipulator());
    double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
    if (camera == nullptr ||
        !view->getCamera()->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar)) {
      continue;
    }
    const double halfHeight = std::tan(osg::DegreesToRadians(fovy) / 2);
    // The larger distance wins, so both extents fit. With fovy 30, aspect 1.5 and a box 180 high
    // and 100 wide, height asks for about 560 and width for about 207: the camera stands at 560.
    const double distance = std::max(height / (2 * kFilledShare * halfHeight),
                                     width / (2 * kFilledShare * halfHeight * aspect));
    camera->setCenter(box.center());
    camera->setDistance(distance);
    // The view matrix of this frame was taken before: it follows at once.
    camera->updateCamera(*view->getCamera());
  }
}

}  // namespace Viewra
