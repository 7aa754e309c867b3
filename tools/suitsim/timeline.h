// The whole performance as a pose at any time: the calibration postures held one after another,
// smooth transitions between them, a blend into the clip, then the clip itself.
#pragma once

#include <vector>

#include "suitsim/body_pose.h"
#include "suitsim/postures.h"

namespace suitsim {

struct TimelinePart {
  enum Kind { kHold, kTransition, kClip } kind;
  Posture posture;  // the posture held, or the one a transition leads to (clip: unused)
  double start;     // seconds
  double end;
};

struct TimelineSpec {
  std::vector<Posture> postures;    // held in this order
  std::vector<double> holdSeconds;  // one per posture
  double transitionSeconds = 1.0;
  double clipStart = 0.0;     // seconds into the clip
  double heelRatio = 0.0755;  // the body's heel height over its hip height
  double clipLength = -1.0;   // seconds; negative plays to the clip's end
  PostureShape shape;
};

class Timeline {
 public:
  // Throws suitsim::Error when the clip excerpt is empty.
  Timeline(const Clip& clip, const Rig& rig, const TimelineSpec& spec);

  // The pose at time t (clamped to the timeline), in the clip's units and axes with the ground at
  // y = 0 and the body facing +z at the start of the clip. out may be reused between calls.
  void poseAt(double t, Pose& out) const;

  double duration() const { return parts_.empty() ? 0.0 : parts_.back().end; }
  const std::vector<TimelinePart>& parts() const { return parts_; }
  // Global rotation of every joint in the T pose, the reference of every bone orientation.
  const std::vector<Eigen::Quaterniond>& tPoseRotations() const { return tPose_.rotations; }
  // Height of the hips above the ground in the T pose, clip units.
  double tPoseHipHeight() const { return tPoseHipHeight_; }

 private:
  void clipPoseAt(double clipTime, Pose& out) const;

  const Clip& clip_;
  std::vector<TimelinePart> parts_;
  std::vector<Pose> postures_;  // one per Posture value
  GlobalPose tPose_;
  double tPoseHipHeight_ = 0;
  double clipStart_ = 0;
  // The clip is turned about the vertical and moved so that it starts facing +z with its root
  // above the origin and the level its feet stand on at y = 0.
  Eigen::Quaterniond align_;
  Eigen::Vector3d shift_;
};

}  // namespace suitsim
