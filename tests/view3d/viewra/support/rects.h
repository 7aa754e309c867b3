// Rectangles of panes and viewports as the tests compare and print them.
#pragma once

#include <osg/Viewport>
#include <osgViewer/CompositeViewer>

#include <ostream>
#include <vector>

#include "easy_spliter.h"

namespace Viewra {

inline std::ostream& operator<<(std::ostream& out, const SpliterRect& r) {
  return out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

}  // namespace Viewra

// The viewport of every view of the viewer, in its order.
inline std::vector<Viewra::SpliterRect> viewportsOf(const osgViewer::CompositeViewer& viewer) {
  std::vector<Viewra::SpliterRect> rects;
  for (unsigned int i = 0; i < viewer.getNumViews(); ++i) {
    const osg::Viewport* v = viewer.getView(i)->getCamera()->getViewport();
    rects.push_back({static_cast<int>(v->x()), static_cast<int>(v->y()),
                     static_cast<int>(v->width()), static_cast<int>(v->height())});
  }
  return rects;
}
