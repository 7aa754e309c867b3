/*
 * Forwards the solver's player calls to the 3D view, translating each role number to the view's
 * actor id and shifting the role along x so that actors stand apart. Incoming frames and contacts
 * are const, so they are copied into member buffers and shifted there. The offset is in
 * centimetres, as are the frames, while gravity points and contacts arrive in metres. Frames the
 * view accepts are counted in m_frames.
 */
#include "stageplay_view/player_factory.h"

#include "stageplayrender/stageplay_manager.h"

namespace stageplay_view {
namespace {

Stageplay::StageplayManager& view() { return *Stageplay::StageplayManager::Ins(); }

constexpr double kCentimetresPerMetre = 100.0;

}  // namespace

ViewPlayerFactory::ViewPlayerFactory(const Commora::FrameFormatAttribute& format,
                                     double spacingCentimetres)
    : m_format(format), m_spacing(spacingCentimetres) {}

// Nothing to set up or tear down here: main() initialises the view's manager and releases it.
bool ViewPlayerFactory::Create(unsigned, unsigned, unsigned) { return true; }

void ViewPlayerFactory::Destroy(unsigned, unsigned, unsigned) {}

void ViewPlayerFactory::SetRolesNumber(unsigned count) { view().RequireActorsCount(count); }

bool ViewPlayerFactory::SetHeaderText(const char* bvhHeaderText, unsigned role) {
  if (bvhHeaderText == nullptr) return false;
  // The hierarchy is registered under the same actorId(role) that later frames, joints and
  // contacts use to find it.
  return view().BuildBvhHierarchy(bvhHeaderText, actorId(role), actorName(role));
}

void ViewPlayerFactory::FlushFrame(const Commora::BVH_FRAME* frame, unsigned role) {
  // The check for an empty frame also guards the write to m_values[0] below.
  if (frame == nullptr || frame->data == nullptr || frame->count == 0) return;
  m_values.assign(frame->data, frame->data + frame->count);
  m_values[0] += static_cast<float>(offset(role));  // the root's x position comes first
  Commora::BVH_FRAME moved;
  moved.count = m_values.size();
  // The frame only borrows m_values, whose contents last until the next call replaces them.
  moved.data = m_values.data();
  if (view().FlushFrame(moved, actorId(role), &m_format)) ++m_frames;
}

void ViewPlayerFactory::LightenJoins(const int* joints, unsigned count, unsigned role) {
  view().LightenJoint(joints, count, actorId(role));
}

void ViewPlayerFactory::PutGravity(const Commora::BVH_POSITION* point, unsigned role) {
  if (point == nullptr) return;
  Commora::BVH_POSITION centimetres;
  // Scaled first, then shifted, as the offset is already in centimetres: x = 0.5 m with an offset
  // of 150 gives 200.
  centimetres.x = static_cast<float>(point->x * kCentimetresPerMetre + offset(role));
  centimetres.y = static_cast<float>(point->y * kCentimetresPerMetre);
  centimetres.z = static_cast<float>(point->z * kCentimetresPerMetre);
  view().PutGravity(centimetres, static_cast<int>(actorId(role)));
}

bool ViewPlayerFactory::SetHeader(const void*, unsigned) { return false; }

void ViewPlayerFactory::StickContact(const Commora::BVH_STICKCONTACT* contacts, unsigned count,
                                     unsigned role) {
  if (contacts == nullptr) return;
  m_contacts.assign(contacts, contacts + count);
  for (Commora::BVH_STICKCONTACT& contact : m_contacts) {
    // Contacts stay in metres, so here the offset is converted instead: 150 becomes 1.5.
    contact.x += static_cast<float>(offset(role) / kCentimetresPerMetre);
  }
  view().StickContact(m_contacts.data(), m_contacts.size(), actorId(role));
}

}  // namespace stageplay_view
