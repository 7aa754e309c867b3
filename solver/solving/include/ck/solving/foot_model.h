// The sole of one foot: ten points round heel and toes that follow the foot segment, the deepest of
// which is the point the foot stands on.
#pragma once

#include <array>

#include "ck/base/vec3.h"

namespace ck {

class FootModel {
 public:
  static constexpr int kPointCount = 10;
  using Points = std::array<Vec3, kPointCount>;

  FootModel();

  // Foot length and heel height in metres; rebuilds the local points.
  void Reshape(double footLength, double heelHeight);
  // The foot bone's calibrated primary (a) and secondary (b) directions; rebuilds the local points.
  void ApplyCalibration(const Vec3& a, const Vec3& b);
  void ComputeLocalPoints();

  // Places the points for this frame; depth (z) is measured below the ground plane.
  void SetPose(const float q[4], const Vec3& ankle);
  // Point velocities from the foot's angular rate, its linear velocity and the ankle position.
  void SetMotion(const Vec3& omega, const Vec3& velocity, const Vec3& centre);
  // Makes the contact point's velocity zero by subtracting it from every point.
  void MakeVelocitiesRelative();
  // The ankle position that puts local point `point` onto target.
  Vec3 AnkleForPointAt(const float q[4], int point, const Vec3& target) const;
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
  Vec3 ContactPointDrift() const { return points_[contactPoint_] - anchors_[contactPoint_]; }
  const Vec3& ContactPointNow() const { return points_[contactPoint_]; }
  const Vec3& ContactPointVelocity() const { return velocities_[contactPoint_]; }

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
  Vec3 directionA_{};
  Vec3 directionB_{};
  Vec3 directionC_{};
  Points localPoints_{};
  double heelDepthFactor_ = 1.25;
  Points points_{};
  Points velocities_{};
  int contactPoint_ = 0;
  Points anchors_{};
  Points anchorVelocities_{};
};

}  // namespace ck
