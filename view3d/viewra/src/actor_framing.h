// The first look at the actors. When characters come into view in a scene that showed none, every
// view's camera turns to them: it keeps its direction of view (the home direction, from the front
// and a little above) and moves its orbit centre to the characters' middle and its distance to
// where they fill most of the view's height, as a pan and a zoom would. The cameras' home stays
// where it is. Used on the GUI thread, once per frame after the scene's update.
#pragma once

#include <osgViewer/CompositeViewer>

namespace osg {
class Node;
}

namespace Viewra {

class ActorFraming {
 public:
  // The share of a view's height, and at most of its width, that the characters fill.
  static constexpr double kFilledShare = 0.6;
  // Characters smaller than this (centimetres) are framed as if they were this tall.
  static constexpr double kSmallestExtent = 100.0;

  // Frames the characters below `characters` in every view of the viewer when they have just come
  // into view; nothing while they stay in view or while none shows.
  void update(osgViewer::CompositeViewer& viewer, osg::Node* characters);

 private:
  bool m_inView = false;
};

}  // namespace Viewra
