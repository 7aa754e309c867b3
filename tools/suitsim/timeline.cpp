#include "suitsim/timeline.h"

#include <algorithm>
#include <cmath>

#include "suitsim/error.h"

namespace suitsim {
namespace {

using Eigen::Quaterniond;
using Eigen::Vector3d;

// 0 -> 1 with zero first and second derivatives at both ends, so the blends add no jerk spikes
// to the accelerometer readings.
double smootherStep(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x * x * x * (x * (x * 6.0 - 15.0) + 10.0);
}

// The share of the excerpt's frames in which a foot may reach below the ground.
constexpr double kGroundPercentile = 0.05;

}  // namespace

Timeline::Timeline(const Clip& clip, const Rig& rig, const TimelineSpec& spec) : clip_(clip) {
  for (Posture p : {Posture::TPose, Posture::APose, Posture::SPose, Posture::HeadBend})
    postures_.push_back(makePosture(clip, rig, p, spec.shape, spec.heelRatio));
  forwardKinematics(clip, postures_[0], tPose_);
  tPoseHipHeight_ = tPose_.positions[0].y();

  clipStart_ = std::clamp(spec.clipStart, 0.0, clip.duration());
  double clipLength = clip.duration() - clipStart_;
  if (spec.clipLength >= 0) clipLength = std::min(clipLength, spec.clipLength);
  if (!(clipLength > 0))
    throw Error("the clip excerpt is empty: \"" + clip.source + "\" lasts " +
                std::to_string(clip.duration()) + " s");

  // The ground: the level the feet stand on, a low percentile of the lowest foot point over the
  // excerpt's frames. Not the very lowest: a capture glitch of a few frames can dip a toe several
  // centimetres below the floor, and would leave the actor standing that high above the ground
  // (and never touching it) for the rest of the clip.
  const int first = static_cast<int>(std::floor(clipStart_ * clip.frameRate));
  const int last = std::min(
      clip.frameCount - 1, static_cast<int>(std::ceil((clipStart_ + clipLength) * clip.frameRate)));
  Pose pose = restPose(clip);
  GlobalPose g;
  std::vector<double> lowest;
  for (int f = first; f <= last; ++f) {
    for (size_t j = 0; j < clip.joints.size(); ++j) {
      pose.rotations[j] = clip.rotation(f, static_cast<int>(j));
      pose.translations[j] = clip.translation(f, static_cast<int>(j));
    }
    forwardKinematics(clip, pose, g);
    lowest.push_back(lowestFootPoint(clip, rig, g));
  }
  const auto rank = lowest.begin() + static_cast<long>(kGroundPercentile * (lowest.size() - 1));
  std::nth_element(lowest.begin(), rank, lowest.end());
  const double ground = *rank;
  // Heading at the start: where the hips' forward axis points, seen from above.
  align_ = Quaterniond::Identity();
  shift_ = Vector3d::Zero();
  clipPoseAt(clipStart_, pose);
  const Vector3d forward = pose.rotations[0] * Vector3d::UnitZ();
  const double heading = std::atan2(forward.x(), forward.z());
  align_ = Quaterniond(Eigen::AngleAxisd(-heading, Vector3d::UnitY()));
  const Vector3d root = align_ * pose.translations[0];
  shift_ = Vector3d(-root.x(), -ground, -root.z());

  double t = 0;
  for (size_t i = 0; i < spec.postures.size(); ++i) {
    if (i > 0) {
      parts_.push_back(
          {TimelinePart::kTransition, spec.postures[i], t, t + spec.transitionSeconds});
      t += spec.transitionSeconds;
    }
    parts_.push_back({TimelinePart::kHold, spec.postures[i], t, t + spec.holdSeconds[i]});
    t += spec.holdSeconds[i];
  }
  if (!spec.postures.empty()) {
    parts_.push_back(
        {TimelinePart::kTransition, spec.postures.back(), t, t + spec.transitionSeconds});
    t += spec.transitionSeconds;
  }
  parts_.push_back({TimelinePart::kClip, Posture::TPose, t, t + clipLength});
}

void Timeline::clipPoseAt(double clipTime, Pose& out) const {
  const size_t n = clip_.joints.size();
  out.rotations.resize(n);
  out.translations.resize(n);
  const double u = std::clamp(clipTime * clip_.frameRate, 0.0, clip_.frameCount - 1.0);
  const int f0 = std::min(static_cast<int>(u), clip_.frameCount - 2);
  const double w = u - f0;
  for (size_t j = 0; j < n; ++j) {
    const int jj = static_cast<int>(j);
    out.rotations[j] = clip_.rotation(f0, jj).slerp(w, clip_.rotation(f0 + 1, jj));
    out.translations[j] = (1 - w) * clip_.translation(f0, jj) + w * clip_.translation(f0 + 1, jj);
  }
  out.rotations[0] = align_ * out.rotations[0];
  out.translations[0] = align_ * out.translations[0] + shift_;
}

void Timeline::poseAt(double t, Pose& out) const {
  t = std::clamp(t, 0.0, duration());
  size_t i = 0;
  while (i + 1 < parts_.size() && t >= parts_[i].end) ++i;
  const TimelinePart& part = parts_[i];
  const auto posture = [&](Posture p) -> const Pose& { return postures_[static_cast<size_t>(p)]; };
  switch (part.kind) {
    case TimelinePart::kHold:
      out = posture(part.posture);
      return;
    case TimelinePart::kClip:
      clipPoseAt(clipStart_ + (t - part.start), out);
      return;
    case TimelinePart::kTransition:
      break;
  }
  const Posture from = parts_[i - 1].posture;
  const double w = smootherStep((t - part.start) / (part.end - part.start));
  if (parts_[i + 1].kind == TimelinePart::kClip) {
    Pose target;
    clipPoseAt(clipStart_, target);
    blendPoses(posture(from), target, w, out);
  } else {
    blendPoses(posture(from), posture(part.posture), w, out);
  }
}

}  // namespace suitsim
