// The corrections by contacts: a supporting part is held where it rests and, while it carries
// the body, pulls the rest of the body back by its error.
#include <algorithm>

#include "ck/solving/body_contacts.h"
#include "ck/solving/foot_model.h"

namespace ck {

// Pulls the body state in work() back towards its supports once the contact states are known. The
// CorrectBy methods read those states, measure the error of the supporting part and subtract a
// gain-scaled share of it, with ShiftBody() serving the remaining segments and a separate step
// serving the support itself. work() holds six doubles per segment, position then velocity, with z
// growing downwards. The position share is also kept in displacementCorrection_, where it stays
// until it is overwritten or cleared here.
void BodyContacts::ClearCorrections() {
  std::fill(&displacementCorrection_[0][0], &displacementCorrection_[0][0] + 3 * kSegmentCount,
            0.0);
}

Eigen::Vector3f BodyContacts::DisplacementCorrection(int segment) const {
  const double* d = displacementCorrection_[segment];
  return {static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2])};
}

// Moves every segment but the excluded ones by the same scaled offset, so their relative positions
// are kept. Pass one bone twice to exclude just that one, or -1 twice to exclude none.
void BodyContacts::ShiftBody(const double delta[3], const double velocity[3], int exclude1,
                             int exclude2) {
  const double kx = params().KBodyX;
  const double kv = params().kBodyV;
  for (int s = 0; s < kSegmentCount; ++s) {
    if (s == exclude1 || s == exclude2) continue;
    for (int k = 0; k < 3; ++k) {
      work()[6 * s + k] -= kx * delta[k];
      work()[6 * s + 3 + k] -= kv * velocity[k];
      // Assigned, not added: when CorrectHand() follows on the same segment it replaces this
      // value, although work() has taken both steps.
      displacementCorrection_[s][k] = kx * delta[k];
    }
  }
}

void BodyContacts::FootError(const FootModel& foot, double delta[3]) const {
  // How far the contact point slid since the last frame; its depth is measured against the
  // ground itself unless the feet climb.
  const Eigen::Vector3f drift = foot.ContactPointDrift();
  delta[0] = drift.x();
  delta[1] = drift.y();
  // The ground lies at z = -tcrrr here: with tcrrr 0.02 and the contact point at z 0.05 the error
  // is 0.07, and subtracting a share of it lifts the foot.
  delta[2] = climbContact_ == 0 ? params().tcrrr + static_cast<double>(foot.ContactPointNow().z())
                                : static_cast<double>(drift.z());
}

void BodyContacts::CorrectFoot(int bone, const FootModel& foot) {
  double delta[3];
  FootError(foot, delta);
  const double kx = params().kFeetX;
  double* correction = displacementCorrection_[bone];
  correction[0] = kx * delta[0];
  correction[1] = kx * delta[1];
  // kFeetZ scales the vertical part alone: an error of 0.1 with kFeetX 0.5 and kFeetZ 0.2 moves
  // the foot by 0.01, where the same error sideways moves it by 0.05.
  correction[2] = kx * delta[2] * params().kFeetZ;
  for (int k = 0; k < 3; ++k) work()[6 * bone + k] -= correction[k];
}

void BodyContacts::CorrectByFootContacts() {
  if (params().feetContacts == 0) return;
  const bool right = ContactOf(kRightFoot) == 1;
  const bool left = ContactOf(kLeftFoot) == 1;
  if (!right && !left) return;
  const double kv = params().kFeetV;
  const auto slowDown = [&](int bone, const FootModel& foot) {
    const Eigen::Vector3f v = foot.ContactPointVelocity();
    work()[6 * bone + 3] -= kv * v.x();
    work()[6 * bone + 4] -= kv * v.y();
    work()[6 * bone + 5] -= kv * v.z();
  };
  // A single supporting foot passes its whole error, slide included, on to the rest of the body.
  if (right != left) {
    const int bone = right ? kRightFoot : kLeftFoot;
    const FootModel& foot = right ? rightFoot() : leftFoot();
    double delta[3];
    FootError(foot, delta);
    const Eigen::Vector3f cv = foot.ContactPointVelocity();
    const double velocity[3] = {cv.x(), cv.y(), 0};
    ShiftBody(delta, velocity, bone, bone);
    CorrectFoot(bone, foot);
    slowDown(bone, foot);
    return;
  }
  const double meanDepth =
      (static_cast<double>(leftFoot().ContactPointNow().z()) + rightFoot().ContactPointNow().z()) /
      2;
  // With both feet down the body follows only their mean depth, and each foot corrects its own
  // slide. Contact points at z 0.01 and 0.03 with tcrrr 0.02 give an error of 0.04. While climbing
  // this error is zero, so the shift changes velocities only.
  const double delta[3] = {0, 0, climbContact_ == 0 ? params().tcrrr + meanDepth : 0.0};
  const Eigen::Vector3f lv = leftFoot().ContactPointVelocity();
  const Eigen::Vector3f rv = rightFoot().ContactPointVelocity();
  const double velocity[3] = {(static_cast<double>(lv.x()) + rv.x()) / 2,
                              (static_cast<double>(lv.y()) + rv.y()) / 2, 0};
  ShiftBody(delta, velocity, kRightFoot, kLeftFoot);
  CorrectFoot(kRightFoot, rightFoot());
  CorrectFoot(kLeftFoot, leftFoot());
  slowDown(kRightFoot, rightFoot());
  slowDown(kLeftFoot, leftFoot());
}

double BodyContacts::HandSupportDepth() const {
  // A hand on the ground lies as deep as the ankles of the standing body.
  const double legDepth = static_cast<double>(lengths().secondPart[kRightUpLeg]) +
                          lengths().firstPart[kHips] + lengths().firstPart[kRightUpLeg] +
                          lengths().secondPart[kRightLeg] + lengths().firstPart[kRightLeg];
  return legDepth + params().tcrrr;
}

void BodyContacts::HandError(int bone, double delta[3]) const {
  // The hand's slide since the last frame and its depth against the support.
  delta[0] = work()[6 * bone] - state()[6 * bone];
  delta[1] = work()[6 * bone + 1] - state()[6 * bone + 1];
  delta[2] = work()[6 * bone + 2] - HandSupportDepth();
}

void BodyContacts::CorrectHand(int bone) {
  double delta[3];
  HandError(bone, delta);
  const double kx = params().kFeetX;
  const double kv = params().kFeetV;
  for (int k = 0; k < 3; ++k) {
    displacementCorrection_[bone][k] = kx * delta[k];
    work()[6 * bone + k] -= kx * delta[k];
    // Damps the hand's own velocity on all three axes: with kFeetV 0.25 a speed of 0.4 becomes
    // 0.3.
    work()[6 * bone + 3 + k] -= kv * work()[6 * bone + 3 + k];
  }
}

void BodyContacts::CorrectByHandContacts() {
  if (params().handContacts == 0) return;
  const bool right = ContactOf(kRightHand) == 1;
  const bool left = ContactOf(kLeftHand) == 1;
  if (!right && !left) return;
  // Hands carry the body only while nothing else touches.
  const bool bodyFree =
      ContactOf(kHips) == 0 && ContactOf(kRightFoot) == 0 && ContactOf(kLeftFoot) == 0;
  if (right != left) {
    const int bone = right ? kRightHand : kLeftHand;
    if (bodyFree) {
      double delta[3];
      HandError(bone, delta);
      const double velocity[3] = {state()[6 * bone + 3], state()[6 * bone + 4], 0};
      ShiftBody(delta, velocity, bone, bone);
    }
    CorrectHand(bone);
    return;
  }
  if (bodyFree) {
    const double meanDepth = (work()[6 * kRightHand + 2] + work()[6 * kLeftHand + 2]) / 2;
    const double delta[3] = {0, 0, meanDepth - HandSupportDepth()};
    const double velocity[3] = {(work()[6 * kRightHand + 3] + work()[6 * kLeftHand + 3]) / 2,
                                (work()[6 * kRightHand + 4] + work()[6 * kLeftHand + 4]) / 2, 0};
    // No segment is -1, so the hands are shifted as well and CorrectHand() measures what is left.
    // Depth errors of 0.04 and 0.02 with KBodyX 0.5 shift everything by 0.015, leaving 0.025 and
    // 0.005.
    ShiftBody(delta, velocity, -1, -1);
  }
  CorrectHand(kRightHand);
  CorrectHand(kLeftHand);
}

void BodyContacts::CorrectByHipContact() {
  if (params().hipContact == 0 || ContactOf(kHips) == 0) return;
  // Indices 0 to 5 are the hips' slots only as long as kHips is 0. With hipHeight 0.9, tcrrr 0.02
  // and hipContactHeight 0.1 the resting depth is 0.82, so hips at 0.86 have an error of 0.04.
  const double delta[3] = {work()[0] - state()[0], work()[1] - state()[1],
                           work()[2] - (static_cast<double>(lengths().hipHeight) + params().tcrrr -
                                        params().hipContactHeight)};
  const double velocity[3] = {state()[3], state()[4], 0};
  // Feet take precedence over hips, and hips over hands, so for one set of contact states at most
  // one kind of contact shifts the whole body.
  if (ContactOf(kRightFoot) == 0 && ContactOf(kLeftFoot) == 0) {
    ShiftBody(delta, velocity, kHips, kHips);
  }
  const double kx = params().kFeetX;
  const double kv = params().kFeetV;
  for (int k = 0; k < 3; ++k) {
    displacementCorrection_[kHips][k] = kx * delta[k];
    work()[k] -= kx * delta[k];
    work()[3 + k] -= kv * velocity[k];
  }
}

}  // namespace ck
