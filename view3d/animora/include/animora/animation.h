// The skeletal animation of one actor's character.
#pragma once

#include <osg/Referenced>
#include <osg/Switch>
#include <osg/Vec4f>
#include <osg/observer_ptr>
#include <osg/ref_ptr>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "animora/animora_export.h"
#include "animora/joint_pose.h"
#include "animora/skeleton.h"
#include "animora/update_bone.h"

namespace Animora {

class ContactMarkers;

// Poses one actor's motion skeleton from the actor's latest frame in the shared frame buffers
// (Framewell), and marks the joints that the latest highlighted-joint flags put in contact.
//
// A frame holds the values of every joint in hierarchy order: six per joint with displacement
// (joints x 6 values), or the root's six and three rotations per other joint (joints x 3 + 3); a
// frame of any other size is skipped and the pose stays. The flags are one int per joint in the
// same order, non-zero for a joint in contact; flags past the last joint are ignored, joints
// past the last flag are not in contact. Each joint's contact marker, a small sphere under its
// bone, shows in that joint's contact colour (red until changed).
//
// Threads: built by the BVH reader and then used on the render window's thread only; the frame
// buffers are the only thing it shares with the thread that delivers frames.
class ANIMORA_EXPORT Animation : public osg::Referenced {
 public:
  Animation();
  Animation(const Animation&) = delete;
  Animation& operator=(const Animation&) = delete;

  // Building, for the BVH reader: the next joint of the hierarchy with its bone, the bone's update
  // callback (where the pose goes), the order of its values and its offset from the parent in the
  // scene's axes. The joint's contact marker is hung under the bone. False for a null bone or
  // callback.
  bool addJoint(const std::string& jointName, Bone* bone, UpdateBone* pose,
                const JointLayout& layout, const osg::Vec3d& sceneOffset);
  std::size_t getJointCount() const { return m_joints.size(); }

  // The actor whose frames the animation follows. The frame buffers know the actor by the id
  // read as a decimal number; an id that is not one reads as 0.
  void setId(const std::string& id);
  const std::string& getId() const { return m_id; }
  unsigned getActorKey() const { return m_actorKey; }

  // The switch above the skeleton, which stays off until the first frame arrives: its children
  // are switched on at the first frame posed after this call.
  void setAttachNodePtr(osg::Switch* attach);

  // Set while the animation follows its actor's frames (from construction on). Cleared when the
  // actor leaves the scene: updates then change nothing, even while a manager still plays it.
  void removeAnimationFrameDataFlag() { m_frameDataFlag = false; }
  bool hasAnimationFrameDataFlag() const { return m_frameDataFlag; }

  // The colour of one joint's contact marker, by the joint's name without the actor prefix. False
  // when no joint has that name.
  bool ChangeJointContactColor(const std::string& jointName, const osg::Vec4f& color);

  // One update of the scene: poses the skeleton from the actor's latest frame and marks the
  // joints in contact. True when a frame was posed.
  bool update();

 protected:
  ~Animation() override;

 private:
  struct Joint {
    std::string name;
    osg::ref_ptr<UpdateBone> pose;
    JointLayout layout;
    osg::Vec3d sceneOffset;
  };

  bool poseFromLatestFrame();
  void markContacts();

  std::vector<Joint> m_joints;  // hierarchy order
  std::unique_ptr<ContactMarkers> m_markers;
  std::string m_id;
  unsigned m_actorKey = 0;
  osg::observer_ptr<osg::Switch> m_attach;
  bool m_attachShown = false;
  bool m_frameDataFlag = true;
  // Room for the largest frame that can be posed (joints x 6) and for the flags, kept between
  // updates so that an update allocates nothing once the flag count is stable.
  std::vector<float> m_values;
  std::vector<int> m_flags;
};

}  // namespace Animora
