/*
 * Models a foot as ten points on a heel arc and a toe arc, then turns and shifts them with the
 * foot's pose. Shape and calibration feed one table of local points, from which SetPose derives
 * the posed points and the contact index. SetMotion needs those posed points, and
 * MakeVelocitiesRelative needs both the velocities and the contact. Update keeps the present
 * points and velocities as anchors.
 */
#include "ck/solving/foot_model.h"

#include <cmath>

#include "ck/base/quaternion.h"

namespace ck {

FootModel::FootModel() = default;

void FootModel::Reshape(double footLength, double heelHeight) {
  footLength_ = footLength;
  heelHeight_ = heelHeight;
  // The absolute value keeps the root defined for a heel taller than the foot is long.
  const double lift = 0.75 * heelHeight;
  // With length 5 and heel height 4, lift is 3 and the sole 4, so heelRadius_ is 0.5 and
  // toeCentre_ 3.2.
  soleLength_ = std::sqrt(std::fabs(footLength * footLength - lift * lift));
  toeRadius_ = soleLength_ / 6.0;
  heelRadius_ = 0.125 * soleLength_;
  toeCentre_ = (soleLength_ - 2.0 * toeRadius_) * 1.2;
  heelCentre_ = (soleLength_ - heelRadius_ - 2.0 * toeRadius_) * -0.2;
  ComputeLocalPoints();
}

void FootModel::ApplyCalibration(const Eigen::Vector3f& a, const Eigen::Vector3f& b) {
  directionA_ = a;
  directionB_ = b;
  // The cross product follows the lengths of a and b, which are not normalised here, so they scale
  // the local points.
  directionC_ = b.cross(a);
  ComputeLocalPoints();
}

void FootModel::ComputeLocalPoints() {
  const double k = std::sqrt(2.0) * 0.5;
  const double a = toeRadius_;
  const double b = heelRadius_;
  const double e = toeCentre_;
  const double g = heelCentre_;
  const double h = heelHeight_;
  const double sh = heelDepthFactor_ * h;
  // Half circles round the heel-arc centre (0..4) and the toe-arc centre (5..9), in foot axes
  // (u across, v along, w down).
  const double uvw[kPointCount][3] = {
      {-b, g, sh},
      {-k * b, g - k * b, sh - (b - k * b) / 2},
      {0, g - b, sh - b / 2},
      {k * b, g - k * b, sh - (b - k * b) / 2},
      {b, g, sh},
      {-a, e, h},
      {-k * a, e + k * a, h - (a - k * a) / 2},
      {0, e + a, h - a / 2},
      {k * a, e + k * a, h - (a - k * a) / 2},
      {a, e, h},
  };
  const Eigen::Vector3f& B = directionB_;
  const Eigen::Vector3f& A = directionA_;
  const Eigen::Vector3f& C = directionC_;
  for (int i = 0; i < kPointCount; ++i) {
    // Each offset is rounded to float first, while the products and sums run in double.
    const double u = static_cast<float>(uvw[i][0]);
    const double v = static_cast<float>(uvw[i][1]);
    const double w = static_cast<float>(uvw[i][2]);
    localPoints_[i] = {static_cast<float>(u * B.x() + v * A.x() + w * C.x()),
                       static_cast<float>(u * B.y() + v * A.y() + w * C.y()),
                       static_cast<float>(u * B.z() + v * A.z() + w * C.z())};
  }
}

void FootModel::SetPose(const float q[4], const Eigen::Vector3f& ankle) {
  contactPoint_ = 0;
  for (int i = 0; i < kPointCount; ++i) {
    points_[i] = ankle + rotate(fromWxyz(q), localPoints_[i]);
    // The contact is the point with the largest z; on a tie the lowest index stays.
    if (points_[i].z() > points_[contactPoint_].z()) contactPoint_ = i;
  }
}

void FootModel::SetMotion(const Eigen::Vector3f& omega, const Eigen::Vector3f& velocity,
                          const Eigen::Vector3f& centre) {
  for (int i = 0; i < kPointCount; ++i) {
    velocities_[i] = omega.cross(points_[i] - centre) + velocity;
  }
}

void FootModel::MakeVelocitiesRelative() {
  // A copy, since the loop zeroes the contact's own velocity and later points would then subtract
  // nothing.
  const Eigen::Vector3f reference = velocities_[contactPoint_];
  for (Eigen::Vector3f& v : velocities_) v -= reference;
}

Eigen::Vector3f FootModel::AnkleForPointAt(const float q[4], int point,
                                           const Eigen::Vector3f& target) const {
  // Inverts SetPose for one point, leaving the stored pose alone; point must be within 0..9.
  return target - rotate(fromWxyz(q), localPoints_[point]);
}

void FootModel::Update() {
  anchors_ = points_;
  anchorVelocities_ = velocities_;
}

void FootModel::Reset() {
  points_.fill(Eigen::Vector3f::Zero());
  velocities_.fill(Eigen::Vector3f::Zero());
  Update();
}

}  // namespace ck
