/*
 * Builds a switch with its own material for each joint and hangs one shared sphere under all of
 * them. A marker's index is the order in which its bone was added, and both the colours and the
 * contact flags are matched by it.
 */
#include "contact_markers.h"

#include <osg/ShapeDrawable>

namespace Animora {
namespace {

const osg::Vec4f kDefaultColor(1, 0, 0, 1);

// A marker is a decoration: it casts no shadow (the skeleton's mask 1 does).
constexpr osg::Node::NodeMask kDecorationMask = 4;

}  // namespace

ContactMarkers::ContactMarkers() : m_sphere(new osg::Geode) {
  m_sphere->addDrawable(new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(), kRadius)));
}

void ContactMarkers::add(osg::Group* bone) {
  Marker marker;
  marker.node = new osg::Switch;
  marker.node->setName("ContactMarker");
  marker.node->setNodeMask(kDecorationMask);
  marker.node->addChild(m_sphere, false);
  marker.material = new osg::Material;
  marker.node->getOrCreateStateSet()->setAttributeAndModes(marker.material);
  m_markers.push_back(marker);
  // Comes after the push, since setColor refuses an index that is not yet in the list.
  setColor(m_markers.size() - 1, kDefaultColor);
  bone->addChild(marker.node);
}

bool ContactMarkers::setColor(std::size_t joint, const osg::Vec4f& color) {
  if (joint >= m_markers.size()) return false;
  osg::Material* material = m_markers[joint].material.get();
  material->setDiffuse(osg::Material::FRONT_AND_BACK, color);
  material->setAmbient(osg::Material::FRONT_AND_BACK, color);
  return true;
}

void ContactMarkers::show(const int* flags, std::size_t count) {
  for (std::size_t i = 0; i < m_markers.size(); ++i) {
    // The count is tested first, so flags may be null when count is 0, as hideAll passes it.
    const bool inContact = i < count && flags[i] != 0;
    Marker& marker = m_markers[i];
    // Only a change of contact touches the scene graph.
    if (marker.shown == inContact) continue;
    marker.shown = inContact;
    marker.node->setValue(0, inContact);
  }
}

}  // namespace Animora
