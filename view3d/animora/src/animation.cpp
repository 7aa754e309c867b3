/*
 * Carries an actor's frame values from the shared frame buffers into the update callbacks of the
 * bones. The joints are added first, in hierarchy order, because a joint's place in that order
 * also selects its values, its flag and its contact marker. Each update then reads the latest
 * frame, sets the local poses, marks the contacts and, on the first posed frame, switches the
 * character on.
 */
#include "animora/animation.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "contact_markers.h"
#include "framewell/actor_frame_manager.h"

namespace Animora {

Animation::Animation() : m_markers(new ContactMarkers) {}
Animation::~Animation() = default;

bool Animation::addJoint(const std::string& jointName, Bone* bone, UpdateBone* pose,
                         const JointLayout& layout, const osg::Vec3d& sceneOffset) {
  if (bone == nullptr || pose == nullptr) return false;
  m_joints.push_back(Joint{jointName, pose, layout, sceneOffset});
  m_markers->add(bone);
  m_values.resize(m_joints.size() * 6);
  // Never shrinks: markContacts may already have made more room than there are joints.
  m_flags.resize(std::max(m_flags.size(), m_joints.size()));
  return true;
}

void Animation::setId(const std::string& id) {
  m_id = id;
  unsigned key = 0;
  const char* end = id.data() + id.size();
  const auto parsed = std::from_chars(id.data(), end, key);
  // The whole id must be a number that fits: "12" gives 12, while "12a", "-1" and an empty id give
  // 0.
  m_actorKey = parsed.ec == std::errc() && parsed.ptr == end ? key : 0;
}

void Animation::setAttachNodePtr(osg::Switch* attach) {
  m_attach = attach;
  m_attachShown = false;
}

bool Animation::ChangeJointContactColor(const std::string& jointName, const osg::Vec4f& color) {
  bool found = false;
  for (std::size_t i = 0; i < m_joints.size(); ++i) {
    // setColor stands before the || so that every joint of that name is coloured, not just the
    // first.
    if (m_joints[i].name == jointName) found = m_markers->setColor(i, color) || found;
  }
  return found;
}

bool Animation::update() {
  if (!m_frameDataFlag || m_joints.empty()) return false;
  const bool posed = poseFromLatestFrame();
  // Contacts are refreshed even when no frame was posed, as the flags are read separately from the
  // frame.
  markContacts();
  if (posed && !m_attachShown) {
    osg::ref_ptr<osg::Switch> attach;
    if (m_attach.lock(attach)) attach->setAllChildrenOn();
    // Also set when the switch no longer exists, so the lookup is not repeated in each update.
    m_attachShown = true;
  }
  return posed;
}

bool Animation::poseFromLatestFrame() {
  int index = 0;
  std::uint64_t count = 0;
  // The room holds the largest frame that can be posed: a larger one is skipped unread.
  if (!Framewell::ActorFrameManager::Ins()->ReadActorFrameBufferData(
          m_actorKey, m_values.data(), m_values.size(), index, count, nullptr)) {
    return false;
  }
  const std::uint64_t joints = m_joints.size();
  const bool withPositions = count == joints * 6;
  // With 20 joints, 120 values carry positions and 63 do not; any other count leaves the pose
  // alone. For a single joint both layouts have six values.
  if (!withPositions && count != joints * 3 + 3) return false;
  const float* values = m_values.data();
  for (std::size_t i = 0; i < m_joints.size(); ++i) {
    const Joint& joint = m_joints[i];
    // Without displacement the root alone carries its position.
    const bool jointPositions = withPositions || i == 0;
    joint.pose->setLocalMatrix(poseJoint(joint.layout, joint.sceneOffset, values, jointPositions));
    values += jointPositions ? 6 : 3;
  }
  return true;
}

void Animation::markContacts() {
  Framewell::ActorFrameManager* frames = Framewell::ActorFrameManager::Ins();
  int index = 0;
  std::uint64_t count = 0;
  bool read =
      frames->ReadActorLightenJoint(m_actorKey, m_flags.data(), m_flags.size(), index, count);
  if (!read && count > m_flags.size()) {
    // More flags than joints: make room once and read them all; the extras are ignored.
    m_flags.resize(count);
    count = 0;
    read = frames->ReadActorLightenJoint(m_actorKey, m_flags.data(), m_flags.size(), index, count);
  }
  if (read) {
    m_markers->show(m_flags.data(), static_cast<std::size_t>(count));
  } else {
    m_markers->hideAll();
  }
}

}  // namespace Animora
