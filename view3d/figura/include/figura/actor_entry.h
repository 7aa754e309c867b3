// The character library's record of one actor's character in the 3D view.
#pragma once

#include <osg/Group>
#include <osg/Switch>
#include <osg/observer_ptr>
#include <osg/ref_ptr>
#include <osgText/Text3D>

#include <map>
#include <string>

#include "animora/animation.h"
#include "animora/skeleton.h"
#include "figura/actor_update_callbacks.h"
#include "figura/common_type_def.h"
#include "handlora/props_geode.h"

namespace Figura {

// Filled by the actor build and the skeleton fitting, read by the task commands that rename,
// recolour and remove the character. It holds references to the character's nodes but owns none
// of the bones (the skeleton does) and none of the props (observed only).
struct ActorEntry {
  osg::ref_ptr<osg::Group> root;               // the character's root
  osg::ref_ptr<Animora::Animation> animation;  // poses the motion skeleton
  osg::ref_ptr<osg::Switch> labelSwitch;       // null when no label was built
  osg::ref_ptr<osgText::Text3D> labelText;     // null when no label was built
  osg::ref_ptr<StickContactUpdateCallback> contactCallback;
  std::map<std::string, Animora::Bone*> skeletonBones;                   // by name without prefix
  std::map<std::string, CommonTypeDef::SBvhBoneVector> boneVectors;      // by "parent&child"
  std::string actorId;                                                   // the actor id text
  std::map<std::string, osg::observer_ptr<Handlora::PropsGeode>> props;  // by prop bone name
};

}  // namespace Figura
