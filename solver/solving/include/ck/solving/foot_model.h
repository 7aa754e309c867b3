// The sole of one foot: ten points round heel and toes that follow the foot segment, the deepest of
// which is the point the foot stands on.
#pragma once

#include <array>

#include "ck/base/vector_math.h"

namespace ck {

class FootModel {
 public:
  static constexpr int kPointCount = 10;
  using Points = std::array<Eigen::Vector3f, kPointCount>;

  FootModel();

  // Foot length and heel height in metres; rebuilds the local points.
  void Reshape(double footLength, double heelHeight);
  // The foot bone's calibrated primary (a) and secondary (b) directions; rebuilds the local points.
  void ApplyCalibration(const Eigen::Vector3f& a, const Eigen::Vector3f& b);
  void ComputeLocalPoints();

  // Places the points for this frame; depth (z) is measured below the ground plane.
  void SetPose(const float q[4], const Eigen::Vector3f& ankle);
  // Point velocities from the foot's angular rate, its linear velocity and the ankle position.
  void SetMotion(const Eigen::Vector3f& omega, const Eigen::Vector3f& velocity,
                 const Eigen::Vector3f& centre);
  // Makes the contact point's velocity zero by subtracting it from every point.
  void MakeVelocitiesRelative();
  // The ankle position that puts local point `point` onto target.
  Eigen::Vector3f AnkleForPointAt(const float q[4], int point, const Eigen::Vector3f& target) const;
  // Remembers this frame's points as the anchors the next frame's drift is measured against.
  void Update();
  void Reset();

  int ContactPoint() const { return contactPoint_; }
  const Points& PointsNow() const { return points_; }
  Points& PointsNow() { return points_; }
  const Points& PointVelocities() const { return velocities_; }
  const Points& LocalPoints() const { return localPoints_; }
  const Points& Anchors() const { return anchors_; }
  // How far the contact point moved since the last Update.
  Eigen::Vector3f ContactPointDrift() const {
    return points_[contactPoint_] - anchors_[contactPoint_];
  }
  const Eigen::Vector3f& ContactPointNow() const { return points_[contactPoint_]; }
  const Eigen::Vector3f& ContactPointVelocity() const { return velocities_[contactPoint_]; }

  // Derived sole geometry, for inspection.
  double SoleLength() const { return soleLength_; }
  double ToeRadius() const { return toeRadius_; }
  double HeelRadius() const { return heelRadius_; }
  double ToeCentre() const { return toeCentre_; }
  double HeelCentre() const { return heelCentre_; }

 private:
  double footLength_ = 0;
  double heelHeight_ = 0;
  double soleLength_ = 0;
  double toeRadius_ = 0;
  double heelRadius_ = 0;
  double toeCentre_ = 0;
  double heelCentre_ = 0;
  Eigen::Vector3f directionA_ = Eigen::Vector3f::Zero();
  Eigen::Vector3f directionB_ = Eigen::Vector3f::Zero();
  Eigen::Vector3f directionC_ = Eigen::Vector3f::Zero();
  Points localPoints_ = zeroVectors<kPointCount>();
  double heelDepthFactor_ = 1.25;
  Points points_ = zeroVectors<kPointCount>();
  Points velocities_ = zeroVectors<kPointCount>();
  int contactPoint_ = 0;
  Points anchors_ = zeroVectors<kPointCount>();
  Points anchorVelocities_ = zeroVectors<kPointCount>();
};

}  // namespace ck
