#include "support/calibration_postures.h"

#include <Eigen/Geometry>
#include <cmath>

#include "ck/solving/body_model.h"

namespace testsupport {
namespace {

constexpr double kPi = 3.14159265358979323846;
double rad(double degrees) { return degrees * kPi / 180.0; }

Eigen::Vector3d e(const Eigen::Vector3f& v) { return {v.x(), v.y(), v.z()}; }
Eigen::Vector3f v3(const Eigen::Vector3d& v) {
  return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}

// Rotation taking the orthonormal frame (a, b, a x b) onto (c, d, c x d).
Eigen::Matrix3d frameToFrame(Eigen::Vector3d a, Eigen::Vector3d b, Eigen::Vector3d c,
                             Eigen::Vector3d d) {
  a.normalize();
  b = (b - b.dot(a) * a).normalized();
  c.normalize();
  d = (d - d.dot(c) * c).normalized();
  Eigen::Matrix3d from, to;
  from << a, b, a.cross(b);
  to << c, d, c.cross(d);
  return to * from.transpose();
}

const ck::BodyModel& defaultModel() {
  static const ck::BodyModel model;
  return model;
}

// Along-bone and across-bone directions of a body facing +y standing in the A pose.
void neutralDirections(int bone, Eigen::Vector3d& along, Eigen::Vector3d& across) {
  const Eigen::Vector3d down(0, 0, 1), f(0, 1, 0), l(1, 0, 0);
  along = down;
  if (bone == 3 || bone == 6 || bone == 21 || bone == 22) along = f + Eigen::Vector3d(0, 0, 0.1);
  if (bone == 7) along = -l;
  if (bone == 11) along = l;
  across = (bone >= 7 && bone <= 14) ? Eigen::Vector3d(-f) : l;
}

// Mounting: sensor frame to the bone's neutral world frame.
Eigen::Matrix3d mounting(int bone) {
  const ck::BodyModel& m = defaultModel();
  Eigen::Vector3d p = e(m.PrimaryDirections()[static_cast<std::size_t>(bone)]);
  Eigen::Vector3d s = e(m.SecondaryDirections()[static_cast<std::size_t>(bone)]);
  if (p.norm() == 0.0) p = Eigen::Vector3d(0, 0, 1);
  if (s.norm() == 0.0 || p.cross(s).norm() < 1e-6) s = p.unitOrthogonal();
  Eigen::Vector3d along, across;
  neutralDirections(bone, along, across);
  return frameToFrame(p, s, along, across);
}

// How the posture turns a bone away from the neutral standing pose (body facing +y).
Eigen::Matrix3d postureRotation(int pose, int bone) {
  using Eigen::AngleAxisd;
  const Eigen::Vector3d forwardAxis(0, 1, 0), leftAxis(1, 0, 0);
  const bool rightArm = bone >= 8 && bone <= 10;
  const bool leftArm = bone >= 12 && bone <= 14;
  switch (pose) {
    case 0:  // arms raised sideways: down turns to the right (-x) and to the left (+x)
      if (rightArm || (bone >= 25 && bone <= 48)) {
        return AngleAxisd(rad(-90), forwardAxis).toRotationMatrix();
      }
      if (leftArm || (bone >= 56 && bone <= 79)) {
        return AngleAxisd(rad(90), forwardAxis).toRotationMatrix();
      }
      break;
    case 2:  // knees forward: thighs lean forward, shanks back
      if (bone == 1 || bone == 4) return AngleAxisd(rad(-40), leftAxis).toRotationMatrix();
      if (bone == 2 || bone == 5) return AngleAxisd(rad(35), leftAxis).toRotationMatrix();
      break;
    case 3:  // chin to chest: the head's down direction leans back
      if (bone == 15) return AngleAxisd(rad(35), leftAxis).toRotationMatrix();
      if (bone == 18) return AngleAxisd(rad(5), leftAxis).toRotationMatrix();
      break;
    default:
      break;
  }
  return Eigen::Matrix3d::Identity();
}

}  // namespace

PostureFrame posture(int pose, double yawDegrees) {
  PostureFrame frame{};
  const Eigen::Matrix3d yaw =
      Eigen::AngleAxisd(rad(yawDegrees), Eigen::Vector3d(0, 0, -1)).toRotationMatrix();
  for (int bone = 0; bone < ck::kBoneCount; ++bone) {
    const Eigen::Matrix3d r = yaw * postureRotation(pose, bone) * mounting(bone);
    const Eigen::Quaterniond q(r);
    frame.quaternions[bone][0] = static_cast<float>(q.w());
    frame.quaternions[bone][1] = static_cast<float>(q.x());
    frame.quaternions[bone][2] = static_cast<float>(q.y());
    frame.quaternions[bone][3] = static_cast<float>(q.z());
    frame.accelerations[bone] = v3(r.transpose() * Eigen::Vector3d(0, 0, 1));
  }
  return frame;
}

Eigen::Vector3f forwardOfYaw(double yawDegrees) {
  const Eigen::Matrix3d yaw =
      Eigen::AngleAxisd(rad(yawDegrees), Eigen::Vector3d(0, 0, -1)).toRotationMatrix();
  return v3(yaw * Eigen::Vector3d(0, 1, 0));
}

Eigen::Vector3f mountedPrimary(int bone) {
  return v3(e(defaultModel().PrimaryDirections()[static_cast<std::size_t>(bone)]).normalized());
}

Eigen::Vector3f mountedSecondary(int bone) {
  const Eigen::Matrix3d m = mounting(bone);
  Eigen::Vector3d along, across;
  neutralDirections(bone, along, across);
  const Eigen::Vector3d a = along.normalized();
  return v3(m.transpose() * (across - across.dot(a) * a).normalized());
}

double angleBetween(const Eigen::Vector3f& a, const Eigen::Vector3f& b) {
  const Eigen::Vector3d x = e(a).normalized(), y = e(b).normalized();
  return std::atan2(x.cross(y).norm(), x.dot(y)) * 180.0 / kPi;
}

}  // namespace testsupport
