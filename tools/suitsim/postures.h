// The calibration postures that the library's body model learns from, struck by the clip's own
// skeleton: T pose, A pose, S pose (knees bent) and the head bent against the upper back.
#pragma once

#include "suitsim/body_pose.h"

namespace suitsim {

// The calibration poses, numbered as CkCalibrateAvatar numbers them.
enum class Posture : int { TPose = 0, APose = 1, SPose = 2, HeadBend = 3 };

// Frames the body model keeps of each posture: it calibrates once it holds that many.
int postureSampleLimit(Posture posture);
const char* postureName(Posture posture);

struct PostureShape {
  // S pose: each thigh swings this far forward and each shin as far back, feet flat.
  double kneeBendDeg = 55.0;
  // Head bend: the neck and head tip forward by this much from upright. Forward is what the body
  // model's forward estimate from Head against Spine2 reads as the body's front.
  double headBendDeg = 40.0;
};

// Postures in the clip's units and axes (BVH: y up, the body facing +z, its left +x), standing
// on the ground y = 0 with the hips above the origin. Skeletons have no heel, so each foot is
// pitched until its ankle stands heelRatio of the hip height above the foot's lowest point (the
// avatar's heel height over its hip height).
Pose makePosture(const Clip& clip, const Rig& rig, Posture posture, const PostureShape& shape,
                 double heelRatio);

// The lowest point of either foot in a pose (its y), or the lowest joint when no foot is placed.
double lowestFootPoint(const Clip& clip, const Rig& rig, const GlobalPose& pose);

}  // namespace suitsim
