#include "suitsim/postures.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace suitsim {
namespace {

using namespace ck;
using Eigen::AngleAxisd;
using Eigen::Quaterniond;
using Eigen::Vector3d;

constexpr double kDegree = M_PI / 180.0;
const Vector3d kUp(0, 1, 0);
const Vector3d kLeft(1, 0, 0);

// Builds a posture as global joint rotations, turning whole limbs about their root joint.
class PostureBuilder {
 public:
  PostureBuilder(const Clip& clip, const Rig& rig)
      : clip_(clip), rig_(rig), global_(clip.joints.size(), Quaterniond::Identity()) {}

  // Turns the bone (and everything hanging from it) so that it points along target.
  void aim(int bone, const Vector3d& target) {
    const int j = joint(bone);
    const int end = rig_.end[static_cast<size_t>(bone)];
    if (j < 0 || end < 0) return;
    const GlobalPose pose = globalPose();
    const Vector3d dir =
        pose.positions[static_cast<size_t>(end)] - pose.positions[static_cast<size_t>(j)];
    turn(bone, Quaterniond::FromTwoVectors(dir, target));
  }
  GlobalPose globalPose() const {
    GlobalPose pose;
    forwardKinematics(clip_, toPose(), pose);
    return pose;
  }
  // Gives the bone its rest orientation back, its children following.
  void unrotate(int bone) {
    const int j = joint(bone);
    if (j >= 0) turn(bone, global_[static_cast<size_t>(j)].conjugate());
  }
  // Turns the bone and its subtree by a rotation given in world axes.
  void turn(int bone, const Quaterniond& r) {
    const int j = joint(bone);
    if (j < 0) return;
    for (size_t k = 0; k < clip_.joints.size(); ++k)
      if (clip_.inSubtree(static_cast<int>(k), j)) global_[k] = (r * global_[k]).normalized();
  }

  // The local rotations, rest offsets, and the root raised until the feet stand on y = 0.
  Pose finish() const {
    Pose pose = toPose();
    GlobalPose g;
    forwardKinematics(clip_, pose, g);
    pose.translations[0] = Vector3d(0, -lowestFootPoint(clip_, rig_, g), 0);
    return pose;
  }

 private:
  int joint(int bone) const { return rig_.joint[static_cast<size_t>(bone)]; }
  Pose toPose() const {
    Pose pose = restPose(clip_);
    for (size_t j = 0; j < clip_.joints.size(); ++j) {
      const int p = clip_.joints[j].parent;
      pose.rotations[j] =
          p < 0 ? global_[j] : global_[static_cast<size_t>(p)].conjugate() * global_[j];
    }
    return pose;
  }

  const Clip& clip_;
  const Rig& rig_;
  std::vector<Quaterniond> global_;
};

void standStraight(PostureBuilder& b, const Rig& rig, double heelRatio) {
  for (int bone : {kRightUpLeg, kRightLeg, kLeftUpLeg, kLeftLeg}) b.aim(bone, -kUp);
  for (int bone : {kRightFoot, kLeftFoot}) b.unrotate(bone);
  const int hips = rig.joint[kHips];
  const int feet[2] = {kRightFoot, kLeftFoot};
  if (hips < 0 || rig.joint[kRightFoot] < 0 || rig.joint[kLeftFoot] < 0) return;
  // The ground under the longer leg, heelRatio of the hip height below its ankle; hip height =
  // leg + heel, so the heel is heelRatio / (1 - heelRatio) of the leg.
  GlobalPose g = b.globalPose();
  const auto y = [&](int joint) { return g.positions[static_cast<size_t>(joint)].y(); };
  const double lowestAnkle = std::min(y(rig.joint[kRightFoot]), y(rig.joint[kLeftFoot]));
  const double leg = y(hips) - lowestAnkle;
  const double ground = lowestAnkle - leg * heelRatio / (1.0 - heelRatio);
  for (int side = 0; side < 2; ++side) {
    const int foot = feet[side];
    const auto& points = rig.footPoints[static_cast<size_t>(side)];
    // Toes down by angle a about the left axis; the lowest point's depth grows with a over the
    // range searched, so bisection finds the pitch that puts it on the ground.
    const auto lowestAt = [&](double a) {
      PostureBuilder trial = b;
      trial.turn(foot, Quaterniond(AngleAxisd(a, kLeft)));
      const GlobalPose t = trial.globalPose();
      double lowest = std::numeric_limits<double>::infinity();
      for (int j : points) lowest = std::min(lowest, t.positions[static_cast<size_t>(j)].y());
      return lowest;
    };
    double lo = -30 * kDegree, hi = 85 * kDegree;
    if (lowestAt(lo) < ground || lowestAt(hi) > ground) continue;  // cannot stand flat: keep rest
    for (int i = 0; i < 40; ++i) {
      const double mid = 0.5 * (lo + hi);
      (lowestAt(mid) > ground ? lo : hi) = mid;
    }
    b.turn(foot, Quaterniond(AngleAxisd(0.5 * (lo + hi), kLeft)));
  }
}

void armsSideways(PostureBuilder& b) {
  for (int bone : {kRightArm, kRightForeArm, kRightHand}) b.aim(bone, -kLeft);
  for (int bone : {kLeftArm, kLeftForeArm, kLeftHand}) b.aim(bone, kLeft);
}

// From the T pose: each arm swings down about the body's forward axis, so the arm's backward
// side stays backward (the body model expects the same secondary direction in both poses).
void armsDown(PostureBuilder& b) {
  for (int bone : {kRightArm, kRightForeArm, kRightHand, kLeftArm, kLeftForeArm, kLeftHand})
    b.aim(bone, -kUp);
}

}  // namespace

int postureSampleLimit(Posture posture) {
  return posture == Posture::TPose || posture == Posture::APose ? 100 : 200;
}

const char* postureName(Posture posture) {
  switch (posture) {
    case Posture::TPose:
      return "T pose";
    case Posture::APose:
      return "A pose";
    case Posture::SPose:
      return "S pose";
    case Posture::HeadBend:
      return "head bend";
  }
  return "posture";
}

double lowestFootPoint(const Clip& clip, const Rig& rig, const GlobalPose& pose) {
  double lowest = std::numeric_limits<double>::infinity();
  for (const auto& points : rig.footPoints)
    for (int j : points) lowest = std::min(lowest, pose.positions[static_cast<size_t>(j)].y());
  if (std::isinf(lowest))
    for (size_t j = 0; j < clip.joints.size(); ++j)
      lowest = std::min(lowest, pose.positions[j].y());
  return lowest;
}

Pose makePosture(const Clip& clip, const Rig& rig, Posture posture, const PostureShape& shape,
                 double heelRatio) {
  PostureBuilder b(clip, rig);
  standStraight(b, rig, heelRatio);
  armsSideways(b);
  if (posture != Posture::TPose) armsDown(b);
  if (posture == Posture::SPose) {
    // Thighs forward, shins back by as much, feet flat: a squat with the hips straight above.
    const double bend = shape.kneeBendDeg * kDegree;
    for (int side = 0; side < 2; ++side) {
      const int thigh = side == 0 ? kRightUpLeg : kLeftUpLeg;
      const int shin = side == 0 ? kRightLeg : kLeftLeg;
      const int foot = side == 0 ? kRightFoot : kLeftFoot;
      b.turn(thigh, Quaterniond(AngleAxisd(-bend, kLeft)));
      b.turn(shin, Quaterniond(AngleAxisd(2 * bend, kLeft)));
      b.turn(foot, Quaterniond(AngleAxisd(-bend, kLeft)));
    }
  }
  if (posture == Posture::HeadBend) {
    const int nodding = rig.joint[kNeck] >= 0 ? kNeck : kHead;
    b.turn(nodding, Quaterniond(AngleAxisd(shape.headBendDeg * kDegree, kLeft)));
  }
  return b.finish();
}

}  // namespace suitsim
