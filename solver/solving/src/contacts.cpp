// Contact detection and the corrections that hold the body on its supports: feet, hands and
// hips, the forced contact of a supported body, outside overrides, step constraint, climb contact
// and the foot lock.
#include <algorithm>
#include <cmath>

#include "ck/solving/kalmansteps.h"
#include "ck/solving/segment_mass_table.h"

namespace ck {
namespace {

// Finds out which parts of the body rest on something and corrects workState_ so that they stay
// there. The Detect methods, the forced contact and the overrides settle contacts_, and the
// CorrectBy methods read it, so detection has to come first. Each correction subtracts a share of
// the support's error from positions and velocities in workState_, which has six values per
// segment with z growing downwards, and notes the position share in displacementCorrection_.
// Thresholds live in params_ and are rewritten by step constraint and climb contact. LockFootAt()
// stands apart: it places a foot directly, without gains or contact states.
constexpr double kNoCandidate = -88888888.0;
// Contact-part index of LowestContactCandidate: hips, right foot, left foot, right hand, left hand.
constexpr int kCandidateBones[kContactCount] = {kHips, kRightFoot, kLeftFoot, kRightHand,
                                                kLeftHand};
// Step-constraint ranges: each threshold moves linearly from its level-0 to its level-1 value.
constexpr double kTol1Span = 0.06 - 0.02;
constexpr double kTol2Span = 0.03 - 0.01;
constexpr double kTol3Span = 0.03 - 0.01;
constexpr double kToleranceSpan = 0.6 - 0.2;

}  // namespace

int Kalmansteps::ContactOf(int bone) const { return contacts_[contactSlotOf(bone)].contact; }

// Like ContactOf(), this needs a bone from kContactBones, because contactSlotOf() answers -1 for
// others and the slot is not checked.
void Kalmansteps::SetContact(int bone, int contact) {
  contacts_[contactSlotOf(bone)].contact = contact;
}

// Measures the distance from the resting value (0, 0, 1), so both a tilt of the vector and a
// change of its size count: (0, 0.6, 1.8) gives 1.
double Kalmansteps::AccelerationDeviation(int bone) const {
  const Eigen::Vector3f d = globalAccelerations_[bone] - Eigen::Vector3f{0, 0, 1};
  return length(d);
}

bool Kalmansteps::SetNextFrameContactState(int bone, int state) {
  const int slot = contactSlotOf(bone);
  if (slot < 0) return false;
  // The state is stored as given; ApplyContactOverrides() later turns any non-zero value into 1.
  // The entry waits in overrides_ and changes nothing in contacts_ yet.
  overrides_.entries[slot] = {bone, 1, state};
  return true;
}

int Kalmansteps::PrevFrameContactState(int bone) const {
  const int slot = contactSlotOf(bone);
  return slot < 0 ? -1 : contacts_[slot].contact;
}

int Kalmansteps::IsFootContact(double depth, double accDeviation, double speed) const {
  // Both comparisons are strict and both must hold, so a foot with little acceleration that glides
  // at constant speed is not still.
  const bool still = accDeviation < params_.atol && speed < params_.vtol;
  if (climbContact_ != 0) return still ? 1 : 0;
  return ((depth > params_.tol1 && still) || depth > params_.tol3) ? 1 : 0;
}

void Kalmansteps::DetectFootContacts() {
  if (params_.feetContacts == 0) {
    SetContact(kRightFoot, 0);
    SetContact(kLeftFoot, 0);
    return;
  }
  const std::pair<int, const FootModel*> feet[2] = {{kRightFoot, &rightFoot_},
                                                    {kLeftFoot, &leftFoot_}};
  for (const auto& [bone, foot] : feet) {
    // Positive depth means below ground level: a contact point at z -0.03 with tcrrr 0.02 gives
    // -0.01, which is 1 cm above it if the unit is metres.
    const double depth = static_cast<double>(foot->ContactPointNow().z()) + params_.tcrrr;
    const double speed = length(foot->ContactPointVelocity());
    SetContact(bone, IsFootContact(depth, AccelerationDeviation(bone), speed));
  }
}

bool Kalmansteps::HandLikeContact(int bone, double z, double limit) const {
  const Eigen::Vector3f v = VelocityOf(workState_, bone);
  const double a = AccelerationDeviation(bone);
  const double a2 = a * a;
  // Squared limits are compared with squared magnitudes, which spares the root for the speed and
  // gives the same answer as long as atol and vtol are not negative.
  const double atol2 = static_cast<double>(params_.atol) * params_.atol;
  const double vtol2 = static_cast<double>(params_.vtol) * params_.vtol;
  if (z > limit + params_.tol1 && a2 < atol2 && dot(v, v) < vtol2) return true;
  if (z > limit + params_.tol2 && a2 < atol2) return true;
  return z > limit + params_.tol3;
}

void Kalmansteps::DetectHandContacts() {
  SetContact(kRightHand, 0);
  SetContact(kLeftHand, 0);
  if (params_.handContacts == 0) return;
  // Depth comes from trackedPositions_, where entries 2, 5 and 8 serve as the z of hips, right
  // hand and left hand, while HandLikeContact() takes the speed from workState_.
  SetContact(kRightHand,
             HandLikeContact(kRightHand, trackedPositions_[5], lengths_.hipHeight) ? 1 : 0);
  SetContact(kLeftHand,
             HandLikeContact(kLeftHand, trackedPositions_[8], lengths_.hipHeight) ? 1 : 0);
}

void Kalmansteps::DetectHipContact() {
  SetContact(kHips, 0);
  if (params_.hipContact == 0) return;
  // Hips are tested like a hand, but against a limit raised by hipContactHeight, so that they can
  // touch while higher than in standing: 0.95 less 0.15 gives 0.8.
  const double limit = static_cast<double>(lengths_.hipHeight) - params_.hipContactHeight;
  SetContact(kHips, HandLikeContact(kHips, trackedPositions_[2], limit) ? 1 : 0);
}

void Kalmansteps::ForceContactByCentreOfMass() {
  // Without a mass table there is no centre of mass to judge by, so contacts_ and g both stay as
  // they are.
  if (params_.forcedContact == 0 || massTable_ == nullptr) return;
  const double c = std::fabs(massTable_->CentreOfMassAcceleration(globalAccelerations_).z());
  const bool anyContact = std::any_of(std::begin(contacts_), std::end(contacts_),
                                      [](const ContactRecord& r) { return r.contact == 1; });
  // Contacts found by detection always win; forcing happens only when there are none. Near free
  // fall the measured acceleration is close to 0 and stays under a positive threshold, so a jump
  // keeps its lack of contact.
  if (!anyContact && c > params_.comAccThreshold) {
    // Something carries the body (it does not fall): the deepest enabled part is the support.
    params_.g = 1.0f;
    SetContact(kCandidateBones[LowestContactCandidate()], 1);
    BalanceFootContacts();
  } else {
    params_.g = static_cast<float>(savedG_);
  }
}

// Brings all enabled parts to one depth scale and returns an index into kCandidateBones, not a
// bone, so the order of depth[] must match that array. With hipHeight 0.9, heelHeight 0.1 and a
// right contact point at z -0.2, the right foot scores 0.8 and beats a hand tracked at 0.6.
int Kalmansteps::LowestContactCandidate() const {
  double depth[kContactCount];
  depth[0] =
      params_.hipContact != 0 ? params_.hipContactHeight + trackedPositions_[2] : kNoCandidate;
  const double feetBase = static_cast<double>(lengths_.hipHeight) + lengths_.heelHeight;
  depth[1] = params_.feetContacts != 0 ? feetBase + rightFoot_.ContactPointNow().z() : kNoCandidate;
  depth[2] = params_.feetContacts != 0 ? feetBase + leftFoot_.ContactPointNow().z() : kNoCandidate;
  depth[3] = params_.handContacts != 0 ? trackedPositions_[5] : kNoCandidate;
  depth[4] = params_.handContacts != 0 ? trackedPositions_[8] : kNoCandidate;
  // Starting from the hips and replacing on strictly greater depth means that equal depths go to
  // the earlier entry, for instance the right foot before the left.
  int best = 0;
  for (int i = 1; i < kContactCount; ++i) {
    if (depth[i] > depth[best]) best = i;
  }
  return best;
}

void Kalmansteps::BalanceFootContacts() {
  const int right = ContactOf(kRightFoot);
  const int left = ContactOf(kLeftFoot);
  // Nothing is done with no foot or both feet in contact, since there is then no single contact to
  // hand over.
  if (right + left != 1) return;
  const double depthGap = std::fabs(static_cast<double>(leftFoot_.ContactPointNow().z()) -
                                    rightFoot_.ContactPointNow().z());
  const double rightSpeed = length(rightFoot_.ContactPointVelocity());
  const double leftSpeed = length(leftFoot_.ContactPointVelocity());
  if (depthGap <= params_.tol1 && std::fabs(rightSpeed - leftSpeed) > params_.vtol) {
    const bool rightSlower = rightSpeed < leftSpeed;
    SetContact(kRightFoot, rightSlower ? 1 : 0);
    SetContact(kLeftFoot, rightSlower ? 0 : 1);
  }
}

void Kalmansteps::ApplyContactOverrides(ContactOverrides& overrides) {
  const bool replay = replayQuery_ != nullptr && replayQuery_(replayContext_);
  // The entries stand in the order of the contact bones, whatever their bone field holds (a
  // cleared table holds zeros there).
  if (replay && resolving_ == 0) {
    // Replayed states are taken over by position for every slot and the set fields are not
    // consulted. A non-zero resolving_ keeps this branch from running, so the usual merge applies.
    for (int i = 0; i < kContactCount; ++i) {
      contacts_[i].contact = overrides.entries[i].state != 0 ? 1 : 0;
    }
    return;
  }
  for (int bone : {kLeftFoot, kRightFoot, kLeftHand, kRightHand, kHips}) {
    ContactOverride& e = overrides.entries[contactSlotOf(bone)];
    e.bone = bone;
    if (e.set == 1) {
      SetContact(bone, e.state != 0 ? 1 : 0);
    } else {
      // Entries without an override receive the detected state, which leaves the table a full
      // record of the states in force.
      e.state = ContactOf(bone);
    }
  }
}

void Kalmansteps::ApplyContactEdits(const CalculatedFrame* frame) {
  // Held over the whole loop, so that other code taking mutex_ does not see the table half
  // replaced.
  std::lock_guard<std::mutex> lock(mutex_);
  for (int i = 0; i < kContactCount; ++i) {
    const int bone = kContactBones[i];
    // Each bone owns the bit of its own number in both masks: for bone 3, contactFlags 0x8 gives
    // state 1. A bone whose edit bit is 0 still gets its state, but outside replay the detected
    // one will overwrite it.
    overrides_.entries[i] = {bone, static_cast<int>((frame->editedContacts >> bone) & 1u),
                             static_cast<int>((frame->contactFlags >> bone) & 1u)};
  }
}

void Kalmansteps::ShiftBody(const double delta[3], const double velocity[3], int exclude1,
                            int exclude2) {
  const double kx = params_.KBodyX;
  const double kv = params_.kBodyV;
  for (int s = 0; s < kSegmentCount; ++s) {
    // Excluded segments keep their slots untouched, including their displacementCorrection_,
    // because the caller corrects them by their own error and gains.
    if (s == exclude1 || s == exclude2) continue;
    for (int k = 0; k < 3; ++k) {
      workState_[6 * s + k] -= kx * delta[k];
      workState_[6 * s + 3 + k] -= kv * velocity[k];
      displacementCorrection_[s][k] = kx * delta[k];
    }
  }
}

void Kalmansteps::FootError(const FootModel& foot, double delta[3]) const {
  // How far the contact point slid since the last frame; its depth is measured against the
  // ground itself unless the feet climb.
  const Eigen::Vector3f drift = foot.ContactPointDrift();
  delta[0] = drift.x();
  delta[1] = drift.y();
  // On the ground the depth error is absolute, so a foot that sank slowly is still brought back;
  // while climbing just the change since the last frame counts, as a step may lie at any height.
  delta[2] = climbContact_ == 0 ? params_.tcrrr + static_cast<double>(foot.ContactPointNow().z())
                                : static_cast<double>(drift.z());
}

void Kalmansteps::CorrectFoot(int bone, const FootModel& foot) {
  double delta[3];
  FootError(foot, delta);
  const double kx = params_.kFeetX;
  double* correction = displacementCorrection_[bone];
  correction[0] = kx * delta[0];
  correction[1] = kx * delta[1];
  // The vertical share goes through two gains: 0.08 with kFeetX 0.5 and kFeetZ 0.5 yields 0.02.
  // The stored value is the one subtracted below, so the two agree.
  correction[2] = kx * delta[2] * params_.kFeetZ;
  for (int k = 0; k < 3; ++k) workState_[6 * bone + k] -= correction[k];
}

void Kalmansteps::CorrectByFootContacts() {
  if (params_.feetContacts == 0) return;
  const bool right = ContactOf(kRightFoot) == 1;
  const bool left = ContactOf(kLeftFoot) == 1;
  if (!right && !left) return;
  const double kv = params_.kFeetV;
  // Takes the velocity of the contact point, not of the foot segment, so a foot that rolls over a
  // resting contact point is not braked.
  const auto slowDown = [&](int bone, const FootModel& foot) {
    const Eigen::Vector3f v = foot.ContactPointVelocity();
    workState_[6 * bone + 3] -= kv * v.x();
    workState_[6 * bone + 4] -= kv * v.y();
    workState_[6 * bone + 5] -= kv * v.z();
  };
  if (right != left) {
    const int bone = right ? kRightFoot : kLeftFoot;
    const FootModel& foot = right ? rightFoot_ : leftFoot_;
    double delta[3];
    FootError(foot, delta);
    const Eigen::Vector3f cv = foot.ContactPointVelocity();
    // The vertical velocity is left at 0, so the rest of the body is braked only sideways and can
    // still rise or sink over the supporting foot.
    const double velocity[3] = {cv.x(), cv.y(), 0};
    ShiftBody(delta, velocity, bone, bone);
    CorrectFoot(bone, foot);
    slowDown(bone, foot);
    return;
  }
  const double meanDepth =
      (static_cast<double>(leftFoot_.ContactPointNow().z()) + rightFoot_.ContactPointNow().z()) / 2;
  // Opposite slides of the two feet do not drag the body sideways, because only depth is shared
  // here. Contact points at z -0.04 and 0 with tcrrr 0.01 give a mean of -0.02 and an error of
  // -0.01, which lowers the body.
  const double delta[3] = {0, 0, climbContact_ == 0 ? params_.tcrrr + meanDepth : 0.0};
  const Eigen::Vector3f lv = leftFoot_.ContactPointVelocity();
  const Eigen::Vector3f rv = rightFoot_.ContactPointVelocity();
  const double velocity[3] = {(static_cast<double>(lv.x()) + rv.x()) / 2,
                              (static_cast<double>(lv.y()) + rv.y()) / 2, 0};
  ShiftBody(delta, velocity, kRightFoot, kLeftFoot);
  CorrectFoot(kRightFoot, rightFoot_);
  CorrectFoot(kLeftFoot, leftFoot_);
  slowDown(kRightFoot, rightFoot_);
  slowDown(kLeftFoot, leftFoot_);
}

double Kalmansteps::HandSupportDepth() const {
  // A hand on the ground lies as deep as the ankles of the standing body.
  const double legDepth = static_cast<double>(lengths_.secondPart[kRightUpLeg]) +
                          lengths_.firstPart[kHips] + lengths_.firstPart[kRightUpLeg] +
                          lengths_.secondPart[kRightLeg] + lengths_.firstPart[kRightLeg];
  return legDepth + params_.tcrrr;
}

void Kalmansteps::HandError(int bone, double delta[3]) const {
  // The hand's slide since the last frame and its depth against the support.
  delta[0] = workState_[6 * bone] - state_[6 * bone];
  delta[1] = workState_[6 * bone + 1] - state_[6 * bone + 1];
  delta[2] = workState_[6 * bone + 2] - HandSupportDepth();
}

void Kalmansteps::CorrectHand(int bone) {
  double delta[3];
  HandError(bone, delta);
  const double kx = params_.kFeetX;
  const double kv = params_.kFeetV;
  for (int k = 0; k < 3; ++k) {
    displacementCorrection_[bone][k] = kx * delta[k];
    workState_[6 * bone + k] -= kx * delta[k];
    // Each axis loses the fraction kFeetV of its current value: 0.5 with a gain of 0.2 becomes
    // 0.4, and a gain of 1 would stop the hand.
    workState_[6 * bone + 3 + k] -= kv * workState_[6 * bone + 3 + k];
  }
}

void Kalmansteps::CorrectByHandContacts() {
  if (params_.handContacts == 0) return;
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
      // The braking velocity for the body is read from state_, not from workState_ as in the case
      // of two hands below.
      const double velocity[3] = {state_[6 * bone + 3], state_[6 * bone + 4], 0};
      ShiftBody(delta, velocity, bone, bone);
    }
    CorrectHand(bone);
    return;
  }
  if (bodyFree) {
    const double meanDepth = (workState_[6 * kRightHand + 2] + workState_[6 * kLeftHand + 2]) / 2;
    const double delta[3] = {0, 0, meanDepth - HandSupportDepth()};
    const double velocity[3] = {
        (workState_[6 * kRightHand + 3] + workState_[6 * kLeftHand + 3]) / 2,
        (workState_[6 * kRightHand + 4] + workState_[6 * kLeftHand + 4]) / 2, 0};
    // Both hands take part in this shift, and CorrectHand() afterwards works on the shifted
    // positions. Its displacementCorrection_ entry therefore replaces the one written by the shift
    // and covers the hand's own step alone.
    ShiftBody(delta, velocity, -1, -1);
  }
  CorrectHand(kRightHand);
  CorrectHand(kLeftHand);
}

void Kalmansteps::CorrectByHipContact() {
  if (params_.hipContact == 0 || ContactOf(kHips) == 0) return;
  // Sideways the error is the hips' move away from state_, and vertically it is the distance to
  // the resting depth: 0.9 + 0.02 - 0.12 = 0.8, so hips at 0.75 have an error of -0.05 and are
  // lowered. The literal indices rely on kHips being 0.
  const double delta[3] = {workState_[0] - state_[0], workState_[1] - state_[1],
                           workState_[2] - (static_cast<double>(lengths_.hipHeight) +
                                            params_.tcrrr - params_.hipContactHeight)};
  const double velocity[3] = {state_[3], state_[4], 0};
  // While a foot touches, the hips are corrected alone, since the feet already shift the body and
  // a second shift would add to theirs.
  if (ContactOf(kRightFoot) == 0 && ContactOf(kLeftFoot) == 0) {
    ShiftBody(delta, velocity, kHips, kHips);
  }
  const double kx = params_.kFeetX;
  const double kv = params_.kFeetV;
  for (int k = 0; k < 3; ++k) {
    displacementCorrection_[kHips][k] = kx * delta[k];
    workState_[k] -= kx * delta[k];
    workState_[3 + k] -= kv * velocity[k];
  }
}

void Kalmansteps::SetStepConstraint(double x) {
  // At level 0.5 the thresholds are -0.04, -0.02 and 0.02 and both tolerances are 0.4. The results
  // are saved below as well, so leaving climb contact returns to this level and not to an older
  // one.
  params_.tol1 = static_cast<float>(-kTol1Span * x - 0.02);
  params_.tol2 = static_cast<float>(-kTol2Span * x - 0.01);
  params_.tol3 = static_cast<float>(kTol3Span * (1 - x) + 0.01);
  params_.atol = params_.vtol = static_cast<float>(kToleranceSpan * x + 0.2);
  savedStepThresholds_[0] = params_.tol1;
  savedStepThresholds_[1] = params_.tol2;
  savedStepThresholds_[2] = params_.tol3;
}

void Kalmansteps::EnableClimbContact(int flag) {
  climbContact_ = flag;
  // Switching on changes only the flag; the thresholds keep their values until ResetClimbContact()
  // or other code replaces them.
  if (flag == 0) ResetClimbContact();
}

void Kalmansteps::ResetClimbContact() {
  if (climbContact_ != 0) {
    // Zero is a neutral start while climbing; savedStepThresholds_ is not touched, so the step
    // thresholds can be restored later. atol and vtol are the same in both modes.
    params_.tol1 = params_.tol2 = params_.tol3 = 0;
    return;
  }
  params_.tol1 = static_cast<float>(savedStepThresholds_[0]);
  params_.tol2 = static_cast<float>(savedStepThresholds_[1]);
  params_.tol3 = static_cast<float>(savedStepThresholds_[2]);
}

// Places the foot so that the chosen point of it lies on target, keeping its current orientation.
// The foot model works back from the point to the ankle, and the arm leads from there to the
// segment position. Another bone, or a point outside 0 to kPointCount - 1, leaves the state
// unchanged.
void Kalmansteps::LockFootAt(int bone, int point, const Eigen::Vector3f& target) {
  if (bone != kRightFoot && bone != kLeftFoot) return;
  if (point < 0 || point >= FootModel::kPointCount) return;
  const FootModel& foot = bone == kRightFoot ? rightFoot_ : leftFoot_;
  const Eigen::Vector3f ankle = foot.AnkleForPointAt(quaternions_[bone], point, target);
  const Eigen::Vector3f position = ankle + proximalArm_[bone];
  workState_[6 * bone] = position.x();
  workState_[6 * bone + 1] = position.y();
  // Adding hipHeight converts from the foot model's vertical origin to that of workState_: z 0.05
  // with hipHeight 0.9 is stored as 0.95. The velocity slots are not changed.
  workState_[6 * bone + 2] = static_cast<double>(position.z()) + lengths_.hipHeight;
  // Has to follow the three writes, because it is handed workState_ and would otherwise work from
  // the old foot position.
  RefreshJointsAndFeet(workState_.data());
}

}  // namespace ck
