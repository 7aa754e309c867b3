/*
 * Moves an actor's markers, name label and camera trace during the scene's update traversal. The
 * marker callbacks read the frame buffers under their actor's id, the label follows the head's
 * box, and the trace follows the hips. Nodes are observed rather than owned, so a callback kept by
 * a node does not hold the tree alive in a circle, and each use locks its node first. Every
 * operator() also calls traverse, which runs the callbacks nested behind it and the children;
 * without it the updates below would stop.
 */
#include "figura/actor_update_callbacks.h"

#include <osg/ComputeBoundsVisitor>
#include <osg/Material>
#include <osg/ShapeDrawable>

#include "actor_id_text.h"
#include "framewell/actor_frame_manager.h"
#include "shared_state_access.h"
#include "statura/viewra_state_manager.h"

namespace Figura {
namespace {

bool isUpdate(const osg::NodeVisitor* visitor) {
  return visitor != nullptr && visitor->getVisitorType() == osg::NodeVisitor::UPDATE_VISITOR;
}

bool charactersReady(const ViewraState::ViewraStateManager& state) {
  return state.getCharacterizationState() == FiguraCommonDef::CharacterizationReady;
}

constexpr float kContactMarkerRadius = 1.5f;
constexpr double kMetresToCentimetres = 100.0;

// Each marker gets its own drawable: the colour is kept in the drawable's state set, and a shared
// one would show the last contact's colour on them all.
osg::ref_ptr<osg::MatrixTransform> makeContactMarker() {
  osg::ref_ptr<osg::MatrixTransform> marker = new osg::MatrixTransform;
  marker->addChild(new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(), kContactMarkerRadius)));
  return marker;
}

// An existing material is reused, so a marker recoloured in each update does not get a new one
// every time.
void setMarkerColor(osg::Node& drawable, const osg::Vec4f& color) {
  osg::StateSet* state = drawable.getOrCreateStateSet();
  auto* material = dynamic_cast<osg::Material*>(state->getAttribute(osg::StateAttribute::MATERIAL));
  if (material == nullptr) material = new osg::Material;
  material->setDiffuse(osg::Material::FRONT_AND_BACK, color);
  material->setAmbient(osg::Material::FRONT_AND_BACK, color);
  state->setAttributeAndModes(material, osg::StateAttribute::ON);
}

}  // namespace

// ---- centre of mass ----

GravityUpdateCallback::GravityUpdateCallback(osg::Switch* gravitySwitch, const std::string& actorId)
    : m_actorId(actorId), m_switch(gravitySwitch) {}

GravityUpdateCallback::~GravityUpdateCallback() = default;

// Child 0 stands for the whole switch, since the children are turned on and off together. Markers
// already hidden are left alone.
void GravityUpdateCallback::hide() {
  osg::ref_ptr<osg::Switch> markers;
  if (m_switch.lock(markers) && markers->getNumChildren() > 0 && markers->getValue(0)) {
    markers->setAllChildrenOff();
  }
}

void GravityUpdateCallback::operator()(osg::Node* node, osg::NodeVisitor* visitor) {
  if (isUpdate(visitor)) {
    const ViewraState::ViewraStateManager& state = *ViewraState::ViewraStateManager::instance();
    const bool ready = charactersReady(state);
    // Turning the display off takes effect even when the characters are not ready. While it is on
    // but they are not ready, the markers stay as they were.
    if (!state.getCenterOfMassShow()) {
      hide();
    } else if (ready) {
      int index = 0;
      std::uint64_t count = 0;
      osg::ref_ptr<osg::Switch> markers;
      // x, y and z are all needed, so fewer than three stored values count as no reading.
      const bool read =
          Framewell::ActorFrameManager::Ins()->ReadActorGravity(
              ActorKeyFromIdText(m_actorId), m_values.data(), m_values.size(), index, count) &&
          count >= 3;
      if (!read || !m_switch.lock(markers) || markers->getNumChildren() < 2) {
        hide();
      } else {
        auto* sphere = dynamic_cast<osg::MatrixTransform*>(markers->getChild(0));
        auto* disc = dynamic_cast<osg::MatrixTransform*>(markers->getChild(1));
        if (sphere == nullptr || disc == nullptr) {
          hide();
        } else {
          // Y up to the scene's Z up; the disc lies on the ground below the sphere.
          const float x = m_values[0];
          const float y = m_values[1];
          const float z = m_values[2];
          // For example, (10, 90, 20) puts the sphere at (10, -20, 90) and the disc at (10, -20,
          // 0).
          sphere->setMatrix(osg::Matrixd::translate(x, -z, y));
          disc->setMatrix(osg::Matrixd::translate(x, -z, 0));
          if (!markers->getValue(0)) markers->setAllChildrenOn();
        }
      }
    }
  }
  traverse(node, visitor);
}

// ---- stick contacts ----

StickContactUpdateCallback::StickContactUpdateCallback(osg::Switch* contactSwitch,
                                                       const std::string& actorId)
    : m_actorId(actorId), m_switch(contactSwitch), m_records(kInitialRecords) {}

StickContactUpdateCallback::~StickContactUpdateCallback() = default;

bool StickContactUpdateCallback::markersShown(const osg::Switch& markers) {
  return markers.getNumChildren() > 0 && markers.getValue(0);
}

// The buffers may hold more records than there is room for (a writer decides the count): the
// failed read reports the stored count, the room grows to it and the read is tried again.
bool StickContactUpdateCallback::readContacts(std::uint64_t& count) {
  Framewell::ActorFrameManager& frames = *Framewell::ActorFrameManager::Ins();
  const unsigned key = ActorKeyFromIdText(m_actorId);
  // With room for 4 records and 6 stored, the first read fails with count 6, the room grows to 6
  // and the second read can succeed. If the count has grown again by then, the result is false and
  // the markers are hidden until a later update reads them.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int index = 0;
    count = 0;
    if (frames.ReadActorStickContact(key, m_records.data(), m_records.size(), index, count)) {
      return true;
    }
    if (count <= m_records.size()) return false;  // no contacts stored for the actor
    m_records.resize(count);
  }
  return false;
}

// Markers are rebuilt when the number of contacts changes and otherwise moved in place. The cast
// below needs every child to come from makeContactMarker, so nothing else may be added to this
// switch. A contact at (0.5, 0.02, 1.2) lands at (50, -120, 2).
void StickContactUpdateCallback::placeMarkers(osg::Switch& markers, std::uint64_t count) {
  if (markers.getNumChildren() != count) {
    markers.removeChildren(0, markers.getNumChildren());
    for (std::uint64_t i = 0; i < count; ++i) markers.addChild(makeContactMarker());
  }
  for (std::uint64_t i = 0; i < count; ++i) {
    const Commora::BVH_STICKCONTACT& contact = m_records[i];
    auto* marker = static_cast<osg::MatrixTransform*>(markers.getChild(static_cast<unsigned>(i)));
    // Metres with Y up to the scene's centimetres with Z up.
    marker->setMatrix(osg::Matrixd::translate(kMetresToCentimetres * contact.x,
                                              -kMetresToCentimetres * contact.z,
                                              kMetresToCentimetres * contact.y));
    // Just the low byte counts: 0x01 is touching, 0x100 is not.
    const bool touching = (contact.state & 0xFFu) != 0;
    setMarkerColor(*marker->getChild(0), touching ? m_contactColor : m_noContactColor);
  }
}

void StickContactUpdateCallback::operator()(osg::Node* node, osg::NodeVisitor* visitor) {
  osg::ref_ptr<osg::Switch> markers;
  if (isUpdate(visitor) && charactersReady(*ViewraState::ViewraStateManager::instance()) &&
      m_switch.lock(markers)) {
    std::uint64_t count = 0;
    if (readContacts(count)) {
      placeMarkers(*markers, count);
      // The markers are shown after placing, so new ones do not appear at the origin first.
      if (!markersShown(*markers)) markers->setAllChildrenOn();
    } else if (markersShown(*markers)) {
      markers->setAllChildrenOff();
    }
  }
  // In BuildCharacter the centre-of-mass callback is nested behind this one, so this call has to
  // run on every path.
  traverse(node, visitor);
}

// ---- name label ----

ActorNameUpdateCallback::ActorNameUpdateCallback(osg::Node* anchor,
                                                 osg::MatrixTransform* labelTransform,
                                                 osgText::Text3D* text)
    : m_labelTransform(labelTransform), m_anchor(anchor), m_text(text) {}

ActorNameUpdateCallback::~ActorNameUpdateCallback() = default;

void ActorNameUpdateCallback::operator()(osg::Node* node, osg::NodeVisitor* visitor) {
  osg::ref_ptr<osgText::Text3D> text;
  osg::ref_ptr<osg::Node> anchor;
  osg::ref_ptr<osg::MatrixTransform> label;
  if (isUpdate(visitor) && m_text.lock(text) && m_anchor.lock(anchor) &&
      m_labelTransform.lock(label) && anchor->getNumParents() > 0) {
    if (auto* parentBone = dynamic_cast<Animora::Bone*>(anchor->getParent(0))) {
      // The box of the head in its parent bone's frame; the label goes above its top, upright in
      // the skeleton's frame (the parent bone's turn is undone).
      osg::ComputeBoundsVisitor bounds;
      anchor->accept(bounds);
      const osg::BoundingBox& box = bounds.getBoundingBox();
      if (box.valid()) {
        const double height = text->getCharacterHeight();
        const osg::Quat turn = parentBone->getMatrixInSkeletonSpace().getRotate();
        // With a box from z 2 to 22 and a character height of 12, the offset is 20 + 6 + 1 = 27.
        // Matrices apply from left to right: the offset comes first and the inverse turn then
        // cancels the parent bone's turn. In the other order the offset would run along the bone's
        // own axes.
        label->setMatrix(osg::Matrixd::translate(box.center().x(), box.center().y(),
                                                 (box.zMax() - box.zMin()) + height / 2 + 1) *
                         osg::Matrixd::rotate(turn.inverse()));
      }
    }
  }
  traverse(node, visitor);
}

// ---- camera trace ----

ActorTraceUpdateCallback::ActorTraceUpdateCallback(Animora::Bone* hips, const std::string& actorId)
    : m_hips(hips), m_actorId(actorId) {}

ActorTraceUpdateCallback::~ActorTraceUpdateCallback() = default;

void ActorTraceUpdateCallback::operator()(osg::Node* node, osg::NodeVisitor* visitor) {
  // The bones below take this update's pose first.
  traverse(node, visitor);
  if (!isUpdate(visitor)) return;
  if (ViewraState::ViewraStateManager::instance()->getCameraTraceIdStr() != m_actorId) {
    m_hasLastPosition = false;  // a trace that comes back starts without a jump
    return;
  }
  osg::ref_ptr<Animora::Bone> hips;
  if (!m_hips.lock(hips)) return;
  // A node has one world matrix for each path from a root down to it; the first path is used.
  const osg::MatrixList places = hips->getWorldMatrices();
  if (places.empty()) return;
  const osg::Vec3d position = places.front().getTrans();
  // The first position after a start or a break gives no movement. Going from (0, 0, 90) to (5, 0,
  // 90) gives (5, 0, 0).
  const osg::Vec3d movement = m_hasLastPosition ? position - m_lastPosition : osg::Vec3d();
  m_lastPosition = position;
  m_hasLastPosition = true;
  SharedStateAccess::setCurActorPosition(position);
  SharedStateAccess::setCameraTraceMatrix(osg::Matrixd::translate(movement));
}

}  // namespace Figura
