// The scene that the characters' commands and callbacks work on, set up as the view host sets it
// up but without a window: a character group whose update callback is the animation manager, both
// registered in the scene registry. Hand-written hierarchy texts and frames for small skeletons.
#pragma once

#include <osg/FrameStamp>
#include <osg/Group>
#include <osg/Matrixd>
#include <osg/Vec3d>
#include <osg/ref_ptr>

#include <map>
#include <string>
#include <vector>

#include "animora/basic_animation_manager.h"
#include "commora/records.h"
#include "figura/characterization_manager.h"
#include "taskora/cmd_exc_delegate.h"
#include "view3d/support/figura_probe.h"
#include "view3d/support/frame_writes.h"

namespace osgViewer {
class CompositeViewer;
}

namespace characters {

// One per test: registers the scene on construction; on destruction unregisters it and releases
// every process-wide object the characters use, so that the next test starts afresh.
class Stage {
 public:
  Stage();
  ~Stage();
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  osg::Group& characters() { return *m_characters; }
  Animora::BasicAnimationManager& animations() { return *m_animations; }

  // One update traversal of the character group, with a new frame number.
  void update();
  // Runs the work as the render window runs a queued command; ProcessExec's result.
  static bool run(Taskora::ICmdExcDelegate* work);
  // Registers a viewer for the camera commands (null unregisters it).
  static void registerViewer(osgViewer::CompositeViewer* viewer);
  // The render window's centre-of-mass switch in the render-state registry.
  static void setCenterOfMassShow(bool show);

 private:
  osg::ref_ptr<osg::Group> m_characters;
  osg::ref_ptr<Animora::BasicAnimationManager> m_animations;
  osg::ref_ptr<osg::FrameStamp> m_stamp;
};

// A joint of a hand-written hierarchy: name, parent (empty for the root) and offset with Y up.
struct TextJoint {
  std::string name;
  std::string parent;
  osg::Vec3d offset;
};

// The HIERARCHY text of the joints (parents first): the root with six channels, every other joint
// with three rotations in the order Z X Y, an End Site on each leaf.
std::string hierarchyText(const std::vector<TextJoint>& joints);
// A frame without displacement for that text: the root at position, every angle 0.
std::vector<float> restFrame(std::size_t jointCount, const osg::Vec3d& position);

// A small skeleton: hips, spine, neck, head and both arms, sized by a hip-width factor.
std::vector<TextJoint> smallBody(double hipWidth = 20.0);

// Frame-buffer writes for the actor key.
using view3dtest::writeFrame;
void writeGravity(int actor, const osg::Vec3f& point);
void writeContacts(int actor, const std::vector<Commora::BVH_STICKCONTACT>& contacts);

// The bone's own contact marker (Animora hangs one under every bone), or null.
osg::Node* contactMarkerOf(osg::Group* bone);
// The node named name below root (depth first), or null.
osg::Node* findNamed(osg::Node* root, const std::string& name);
// The world matrix of a node (its first parental path), its own matrix included.
osg::Matrixd worldMatrix(const osg::Node& node);

}  // namespace characters
