// Shared steps of the posing tests: a character read by Readora, frames
// through the shared buffers, one update of the scene, and the positions Assimp computes for the
// same header and frame.
#pragma once

#include <osg/Group>
#include <osg/Vec3d>
#include <osg/ref_ptr>

#include <map>
#include <string>
#include <vector>

#include "animora/animation.h"
#include "animora/basic_animation_manager.h"
#include "view3d/support/bvh_text.h"
#include "view3d/support/frame_writes.h"

namespace posing {

using bvhtext::assimpPositions;
using bvhtext::ckHierarchy;
using bvhtext::scanJoints;
using bvhtext::TextJoint;
using view3dtest::writeFrame;

// A character as the view host builds it: a root whose update callback is an animation manager
// playing the animation of a skeleton that Readora read from a hierarchy text.
struct Character {
  osg::ref_ptr<osg::Group> root;
  osg::ref_ptr<osg::Group> skeletonGroup;  // what Readora returned
  osg::ref_ptr<Animora::Animation> animation;
  osg::ref_ptr<Animora::BasicAnimationManager> manager;
};

// Reads the text for the actor (its id text is the number); fails the test when Readora refuses.
Character makeCharacter(const std::string& hierarchy, unsigned actor);

// One update traversal of the scene below root.
void updateScene(osg::Node* root);

// Writes highlighted-joint flags into the shared buffers for the actor.
void writeFlags(unsigned actor, const std::vector<int>& flags);

// Every bone's world position under root, by the bone's name without the actor prefix.
std::map<std::string, osg::Vec3d> boneWorldPositions(osg::Node* root);
// Every bone's skeleton-space translation, by name without prefix.
std::map<std::string, osg::Vec3d> boneSkeletonPositions(osg::Node* root);

// Deterministic pseudo-random values in [low, high).
class Values {
 public:
  explicit Values(unsigned seed) : m_state(seed * 2654435761u + 1) {}
  float next(float low, float high);

 private:
  unsigned m_state;
};

}  // namespace posing
