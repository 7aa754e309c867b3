/*
 * Computes world poses from local ones and works out where each body bone begins and ends on a
 * clip's skeleton. The rig is built once from the rest pose, so a bone's end joint stays the same
 * whatever the motion. Sensor sites are then read from any world pose of the same clip through the
 * rig's joint indices. Poses, clip and rig must therefore share one joint order.
 */
#include "suitsim/body_pose.h"

#include <initializer_list>

namespace suitsim {
namespace {

using namespace ck;

constexpr double kSamePoint = 1e-6;  // clip units; joints closer than this coincide

// The bones further down each bone's chain, nearest first: the bone ends where the first of them
// that the clip places (at a distinct point) begins.
std::vector<int> chainBelow(int bone) {
  switch (bone) {
    case kHips:
      return {kSpine, kSpine1, kSpine2};
    case kSpine:
      return {kSpine1, kSpine2, kSpine3, kNeck, kHead};
    case kSpine1:
      return {kSpine2, kSpine3, kNeck, kHead};
    case kSpine2:
      return {kSpine3, kNeck, kHead};
    case kSpine3:
      return {kNeck, kHead};
    case kNeck:
      return {kHead};
    case kRightUpLeg:
      return {kRightLeg, kRightFoot};
    case kRightLeg:
      return {kRightFoot};
    case kLeftUpLeg:
      return {kLeftLeg, kLeftFoot};
    case kLeftLeg:
      return {kLeftFoot};
    case kRightShoulder:
      return {kRightArm, kRightForeArm, kRightHand};
    case kRightArm:
      return {kRightForeArm, kRightHand};
    case kRightForeArm:
      return {kRightHand};
    case kLeftShoulder:
      return {kLeftArm, kLeftForeArm, kLeftHand};
    case kLeftArm:
      return {kLeftForeArm, kLeftHand};
    case kLeftForeArm:
      return {kLeftHand};
    default:
      // The head, hands and feet have no bone below them; makeRig looks for their end among the
      // clip's own child joints.
      return {};
  }
}

}  // namespace

// One pass is enough because parents come before their children, so a parent's world pose is ready
// when a child needs it. The child's translation is turned by the parent's world rotation: under a
// parent turned 90 degrees about z, (1, 0, 0) moves the child by (0, 1, 0).
void forwardKinematics(const Clip& clip, const Pose& pose, GlobalPose& out) {
  const size_t n = clip.joints.size();
  out.rotations.resize(n);
  out.positions.resize(n);
  for (size_t j = 0; j < n; ++j) {
    const int p = clip.joints[j].parent;
    if (p < 0) {
      out.rotations[j] = pose.rotations[j];
      out.positions[j] = pose.translations[j];
    } else {
      const size_t parent = static_cast<size_t>(p);
      out.rotations[j] = out.rotations[parent] * pose.rotations[j];
      out.positions[j] = out.positions[parent] + out.rotations[parent] * pose.translations[j];
    }
  }
}

Pose restPose(const Clip& clip) {
  Pose pose;
  pose.rotations.assign(clip.joints.size(), Eigen::Quaterniond::Identity());
  pose.translations.resize(clip.joints.size());
  // The root's own offset is dropped, so rest positions are measured from the root.
  for (size_t j = 0; j < clip.joints.size(); ++j)
    pose.translations[j] =
        clip.joints[j].parent < 0 ? Eigen::Vector3d::Zero().eval() : clip.joints[j].offset;
  return pose;
}

// Both poses must have the same joints, as a's count sizes the result. Translations of 0 and 10
// with w = 0.25 give 2.5.
void blendPoses(const Pose& a, const Pose& b, double w, Pose& out) {
  const size_t n = a.rotations.size();
  out.rotations.resize(n);
  out.translations.resize(n);
  for (size_t j = 0; j < n; ++j) {
    out.rotations[j] = a.rotations[j].slerp(w, b.rotations[j]);
    out.translations[j] = a.translations[j] + w * (b.translations[j] - a.translations[j]);
  }
}

Rig makeRig(const Clip& clip, const std::array<int, kSegmentCount>& joints) {
  Rig rig;
  rig.joint = joints;
  rig.end.fill(-1);
  GlobalPose rest;
  forwardKinematics(clip, restPose(clip), rest);
  // Compares rest positions, so bones of zero length are recognised before any frame is played.
  auto distinct = [&](int a, int b) {
    return (rest.positions[static_cast<size_t>(a)] - rest.positions[static_cast<size_t>(b)])
               .norm() > kSamePoint;
  };
  for (int bone = 0; bone < kSegmentCount; ++bone) {
    const int j = joints[static_cast<size_t>(bone)];
    if (j < 0) continue;
    int end = -1;
    for (int below : chainBelow(bone)) {
      const int k = joints[static_cast<size_t>(below)];
      // A candidate must be placed, be a different joint, hang below this one and lie apart from
      // it. A bone mapped to the same joint or to an unrelated branch is passed over and the next
      // one down is tried.
      if (k >= 0 && k != j && clip.inSubtree(k, j) && distinct(k, j)) {
        end = k;
        break;
      }
    }
    // Otherwise follow the first child down until the point moves away from the joint.
    for (int k = j; end < 0;) {
      int child = -1;
      for (size_t c = 0; c < clip.joints.size(); ++c)
        if (clip.joints[c].parent == k) {
          child = static_cast<int>(c);
          break;
        }
      if (child < 0) break;
      if (distinct(child, j)) end = child;
      k = child;
    }
    rig.end[static_cast<size_t>(bone)] = end;
  }
  const int feet[2] = {kRightFoot, kLeftFoot};
  for (int side = 0; side < 2; ++side) {
    const int foot = joints[static_cast<size_t>(feet[side])];
    if (foot < 0) continue;
    // The foot joint is in its own subtree, so a placed foot has at least one point; an unplaced
    // one leaves its list empty.
    for (size_t c = 0; c < clip.joints.size(); ++c)
      if (clip.inSubtree(static_cast<int>(c), foot))
        rig.footPoints[static_cast<size_t>(side)].push_back(static_cast<int>(c));
  }
  return rig;
}

// The bone must be placed, because a joint of -1 would index far outside the positions. A joint at
// height 100 with its end at 60 puts the sensor at 80; without an end the sensor sits on the joint
// itself.
Eigen::Vector3d sensorSite(const Rig& rig, int bone, const GlobalPose& pose) {
  const size_t j = static_cast<size_t>(rig.joint[static_cast<size_t>(bone)]);
  const int end = rig.end[static_cast<size_t>(bone)];
  if (end < 0) return pose.positions[j];
  return 0.5 * (pose.positions[j] + pose.positions[static_cast<size_t>(end)]);
}

}  // namespace suitsim
