// The input step and the segment geometry of the solver: orientations and vectors in the solver
// frame, the segments' arms, the feet and the published joints, and the foot lock.
#include <algorithm>
#include <cmath>

#include "ck/base/quaternion.h"
#include "ck/solving/body_model.h"
#include "ck/solving/kalmansteps.h"
#include "ck/solving/neck_blend.h"

namespace ck {
// The acceleration check gets the values as they came in, before the loop turns them. Both vectors
// of a bone are rotated by that bone's own quaternion, so everything that reads the global arrays
// depends on this step having run for the frame.
void Kalmansteps::SetSensorFrame(const float (*quats)[4], const float (*acc)[3],
                                 const float (*rates)[3]) {
  accelerationCheck_.CheckFrame(acc, badAcceleration_);
  for (int i = 0; i < kBoneCount; ++i) {
    std::copy(quats[i], quats[i] + 4, quaternions_[i]);
    vec3(globalAccelerations_[i]) = rotate(fromWxyz(quats[i]), vec3(acc[i]));
    vec3(globalAngularRates_[i]) = rotate(fromWxyz(quats[i]), vec3(rates[i]));
  }
}

// Gives each segment a direction and scales it by the segment's two part lengths. Trunk directions
// are mixed from head, Spine2 and hips instead of the segments' own quaternions. Without a body
// model the arms keep their previous values.
void Kalmansteps::ComputeSegmentArms(const float (*q)[4]) {
  if (bodyModel_ == nullptr) return;
  const auto& primary = bodyModel_->PrimaryDirections();
  const auto rotatedPrimary = [&](int bone) {
    return rotate(normalizedOrIdentity(fromWxyz(q[bone])), primary[bone]);
  };
  const Eigen::Vector3f h = rotatedPrimary(kHead);
  const Eigen::Vector3f k = rotatedPrimary(kSpine2);
  const Eigen::Vector3f p = rotatedPrimary(kHips);
  for (int s = 0; s < kSegmentCount; ++s) {
    Eigen::Vector3f d = Eigen::Vector3f::Zero();
    switch (s) {
      case kNeck:
        // A bent head pulls the neck with it.
        d = normalized(BlendByBendAngle(k, h));
        break;
      case kSpine3:
        // A weighted sum of unit vectors is shorter than one unless they agree, so it is
        // normalized before lengths are applied. For the 0.6 and 0.4 mix below, perpendicular
        // inputs would give a length of about 0.72.
        d = normalized(h * 0.05f + k * 0.95f);
        break;
      case kSpine1:
        d = normalized(p * 0.25f + k * 0.75f);
        break;
      case kSpine:
        d = normalized(p * 0.6f + k * 0.4f);
        break;
      default:
        d = rotate(fromWxyz(q[s]), primary[s]);
        break;
    }
    // Both arms point along d. The users of the arms set the side: a segment's start is its
    // position minus the proximal arm, its end the position plus the distal arm.
    distalArm_[s] = d * lengths_.firstPart[s];
    proximalArm_[s] = d * lengths_.secondPart[s];
  }
  const Eigen::Vector3f side = rotate(fromWxyz(q[kHips]), bodyModel_->SecondaryDirections()[kHips]);
  // Half the hip width, pointing against side. ComputeJointPositions subtracts it for slot 1 and
  // adds it for slot 2, which puts the two hip joints a full width apart.
  hipOffset_ = normalized(side) * (-0.5f * lengths_.hipWidth);
}

// The velocity of an arm's tip relative to the segment's position is omega x arm. It reads the
// arms, so ComputeSegmentArms has to come first in a frame.
void Kalmansteps::ComputeArmVelocities(const float (*omega)[3]) {
  for (int s = 0; s < kSegmentCount; ++s) {
    distalArmVelocity_[s] = vec3(omega[s]).cross(distalArm_[s]);
    proximalArmVelocity_[s] = vec3(omega[s]).cross(proximalArm_[s]);
  }
}

// The state holds six numbers per segment: position at 6 * s, velocity at 6 * s + 3. Heights in
// the state are larger by hipHeight than those the feet work with, hence the subtraction in z.
void Kalmansteps::PlaceFeet(const double* state) {
  const auto positionOf = [&](int s) {
    return Eigen::Vector3f(static_cast<float>(state[6 * s]), static_cast<float>(state[6 * s + 1]),
                           static_cast<float>(state[6 * s + 2] - lengths_.hipHeight));
  };
  const auto velocityOf = [&](int s) {
    return Eigen::Vector3f(static_cast<float>(state[6 * s + 3]),
                           static_cast<float>(state[6 * s + 4]),
                           static_cast<float>(state[6 * s + 5]));
  };
  // The pose is anchored at the segment's start, so the proximal arm is taken off; the motion
  // below refers to the segment's position itself.
  leftFoot_.SetPose(quaternions_[kLeftFoot], positionOf(kLeftFoot) - proximalArm_[kLeftFoot]);
  rightFoot_.SetPose(quaternions_[kRightFoot], positionOf(kRightFoot) - proximalArm_[kRightFoot]);
  leftFoot_.SetMotion(vec3(globalAngularRates_[kLeftFoot]), velocityOf(kLeftFoot),
                      positionOf(kLeftFoot));
  rightFoot_.SetMotion(vec3(globalAngularRates_[kRightFoot]), velocityOf(kRightFoot),
                       positionOf(kRightFoot));
}

// Segment 0 fills slots 0 to 2, one towards the trunk and one for each hip joint, so segment s
// from 1 on goes to slot s + 2: segment 1 is in slot 3.
void Kalmansteps::ComputeJointPositions(const double* state) {
  const auto put = [&](float(*out)[3], int slot, const Eigen::Vector3f& p) {
    out[slot][0] = p.x();
    out[slot][1] = p.y();
    out[slot][2] = p.z() - lengths_.hipHeight;
  };
  const auto positionOf = [&](int s) {
    return Eigen::Vector3f(static_cast<float>(state[6 * s]), static_cast<float>(state[6 * s + 1]),
                           static_cast<float>(state[6 * s + 2]));
  };
  const Eigen::Vector3f hips = positionOf(kHips);
  const Eigen::Vector3f lower = hips + distalArm_[kHips];
  for (int slot = 0; slot < 3; ++slot) put(jointStarts_, slot, lower);
  put(jointEnds_, 0, hips - proximalArm_[kHips]);
  put(jointEnds_, 1, lower - hipOffset_);
  put(jointEnds_, 2, lower + hipOffset_);
  for (int s = 1; s < kSegmentCount; ++s) {
    const Eigen::Vector3f p = positionOf(s);
    put(jointStarts_, s + 2, p - proximalArm_[s]);
    put(jointEnds_, s + 2, p + distalArm_[s]);
  }
}

// The order matters: arms need the new quaternions, arm velocities need the arms and the global
// rates, and the feet need the arms. The feet are updated last, once pose and motion are both set.
void Kalmansteps::ReloadFrameInput(const double* state, const float (*quats)[4],
                                   const float (*acc)[3], const float (*rates)[3]) {
  SetSensorFrame(quats, acc, rates);
  ComputeSegmentArms(quaternions_);
  ComputeArmVelocities(globalAngularRates_);
  PlaceFeet(state);
  leftFoot_.Update();
  rightFoot_.Update();
}

// For a changed state within the same frame: quaternions, rates and arms are reused as they are.
void Kalmansteps::PlaceFeetFromState(const double* state) {
  PlaceFeet(state);
  leftFoot_.Update();
  rightFoot_.Update();
}

// Takes mutex_, which is not recursive, so a caller must not already hold it.
void Kalmansteps::RefreshJointsAndFeet(const double* state) {
  std::lock_guard<std::mutex> lock(mutex_);
  ComputeJointPositions(state);
  PlaceFeet(state);
  leftFoot_.Update();
  rightFoot_.Update();
}

// For a bone that is not a foot neither output is written, so the caller should set them
// beforehand. Either pointer may be null.
void Kalmansteps::GetFootContactPoint(int bone, int* index, Eigen::Vector3f* point) const {
  const FootModel* foot = bone == kRightFoot  ? &rightFoot_
                          : bone == kLeftFoot ? &leftFoot_
                                              : nullptr;
  if (foot == nullptr) return;
  if (index != nullptr) *index = foot->ContactPoint();
  if (point != nullptr) *point = foot->ContactPointNow();
}

// Moves the foot so that the given contact point lies on target, keeping its orientation. This
// runs PlaceFeet backwards: from point to ankle, then to segment position by adding the proximal
// arm. The velocity entries of the state stay as they were.
void Kalmansteps::LockFootAt(int bone, int point, const Eigen::Vector3f& target) {
  if (bone != kRightFoot && bone != kLeftFoot) return;
  if (point < 0 || point >= FootModel::kPointCount) return;
  const FootModel& foot = bone == kRightFoot ? rightFoot_ : leftFoot_;
  const Eigen::Vector3f ankle = foot.AnkleForPointAt(quaternions_[bone], point, target);
  const Eigen::Vector3f position = ankle + proximalArm_[bone];
  Eigen::VectorXd& work = snapshot_.Work();
  work[6 * bone] = position.x();
  work[6 * bone + 1] = position.y();
  // Puts back the height that PlaceFeet takes off: with hipHeight 0.9, a z of 0.1 is stored as
  // 1.0.
  work[6 * bone + 2] = static_cast<double>(position.z()) + lengths_.hipHeight;
  RefreshJointsAndFeet(work.data());
}

}  // namespace ck
