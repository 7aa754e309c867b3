// The contact markers of one skeleton's joints.
#pragma once

#include <osg/Geode>
#include <osg/Group>
#include <osg/Material>
#include <osg/Switch>
#include <osg/Vec4f>
#include <osg/ref_ptr>

#include <cstddef>
#include <vector>

namespace Animora {

// One small sphere per joint, under a switch named "ContactMarker" that hangs under the joint's
// bone (after its other children) and has a material of its own for the joint's colour. The
// sphere geometry is shared by the markers of one skeleton. Markers start hidden, in red.
class ContactMarkers {
 public:
  static constexpr float kRadius = 2.0f;  // centimetres

  ContactMarkers();

  void add(osg::Group* bone);
  std::size_t size() const { return m_markers.size(); }

  bool setColor(std::size_t joint, const osg::Vec4f& color);
  // Shows the marker of every joint whose flag is non-zero and hides the others; joints past
  // count are hidden and flags past the last joint are ignored.
  void show(const int* flags, std::size_t count);
  void hideAll() { show(nullptr, 0); }

 private:
  struct Marker {
    osg::ref_ptr<osg::Switch> node;
    osg::ref_ptr<osg::Material> material;
    bool shown = false;
  };

  osg::ref_ptr<osg::Geode> m_sphere;
  std::vector<Marker> m_markers;
};

}  // namespace Animora
