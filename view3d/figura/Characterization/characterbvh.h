// Fitting the avatar model onto an actor's motion skeleton.
#pragma once

#include <osg/MatrixTransform>
#include <osg/Matrixd>
#include <osg/Node>
#include <osg/Vec3f>

#include <map>
#include <string>

#include "figura/actor_entry.h"
#include "figura/common_type_def.h"

namespace Figura {

// The torso and hand pieces that the last fitting scaled to the actor's proportions, by the
// piece's full name: the holder transform that fitting made for it (not owned), or null. The 18
// keys are fixed; a fitting clears every value first and then fills those of its own pieces, so
// no value outlives the fitting that wrote it.
extern std::map<std::string, osg::MatrixTransform*> ScaledJointTable;

// Analyses the motion skeleton under bvhRoot into the entry (its bones and bone vectors), hangs a
// deep copy of every joint piece of the avatar under the motion bone of the same name, turns and
// stretches the limb segments along the actor's bones, gives every prop bone a prop node with its
// draggers, and scales the torso and hands by the actor's proportions. False, after reporting the
// error and changing nothing, when bvhRoot is not a group or holds no skeleton.
//
// Runs on the render window's thread. Not re-entrant: the fitting under way is kept in
// process-wide values.
bool FitCharacterToBvhSkeleton(const std::string& actorId, osg::Node* bvhRoot, ActorEntry& entry,
                               CommonTypeDef::SIveInfo& avatar);

// The steps of the fitting, which work on the fitting under way (set by FitCharacterToBvhSkeleton
// for the duration of its call).
bool AttachEntityToBvhSkeleton();
void ScaleCharacterJoints();
// Post-multiplies m by the rotation that takes the avatar's direction of the bone vector key
// (turned to Z up) onto the actor's; unchanged when either map lacks the key or either direction
// has no length.
void AlignSegmentToBone(const std::string& key, osg::Matrixd& m);

// Post-multiplies m by the uniform scale motionLength / avatarLength (1 when that is not a finite
// number) and then by the move to the middle of the bone.
void FitSegmentToBone(const osg::Vec3f& motionOffset, float avatarLength, float motionLength,
                      osg::Matrixd& m);
// 0 for a plain piece, 1 for one tagged "Inner", 2 for one tagged "Outer".
void GetSegmentKind(const std::string& jointName, unsigned& kind);

}  // namespace Figura
