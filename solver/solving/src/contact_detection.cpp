// Contact detection: feet, hands and hips, the forced contact of a supported body, outside
// overrides and edits, step constraint and climb contact.
#include <algorithm>
#include <cmath>

#include "ck/solving/body_contacts.h"
#include "ck/solving/foot_model.h"
#include "ck/solving/segment_mass_table.h"

namespace ck {
namespace {

// Decides which of the contact bones are supported and manages the thresholds for that decision.
// The Detect methods fill contacts_ from depth, acceleration and speed, and
// ForceContactByCentreOfMass() needs their results to see whether a support is still lacking.
// ApplyContactOverrides() then merges outside settings with the detected states, MarkFrame()
// writes the merged table into a frame's bit masks, and EndFrame() drops the overrides, so it has
// to come last. Step constraint and climb contact act by rewriting tol1, tol2 and tol3 in
// params(), with savedStepThresholds_ as the base to return to.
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

int contactSlotOf(int bone) {
  for (int i = 0; i < kContactCount; ++i) {
    if (kContactBones[i] == bone) return i;
  }
  return -1;
}

BodyContacts::BodyContacts(const ContactLinks& links) : links_(links) {
  for (int i = 0; i < kContactCount; ++i) {
    contacts_[i] = {kContactBones[i], 0};
    overrides_.entries[i] = {0, 0, 0};
  }
}

// Keeps the values that other methods overwrite in params(): a forced contact sets g to 1, and
// climbing replaces the thresholds. Call it while params() still holds the base values, or the
// replacements become the new base.
void BodyContacts::RememberParams() {
  savedStepThresholds_[0] = params().tol1;
  savedStepThresholds_[1] = params().tol2;
  savedStepThresholds_[2] = params().tol3;
  savedG_ = params().g;
}

void BodyContacts::Clear() {
  ClearCorrections();
  for (int i = 0; i < kContactCount; ++i) {
    contacts_[i] = {kContactBones[i], 0};
    overrides_.entries[i] = {0, 0, 0};
  }
}

// The slot is used unchecked, so bone has to be one of kContactBones. PrevFrameContactState() is
// the lookup that accepts other bones and answers -1 for them.
int BodyContacts::ContactOf(int bone) const { return contacts_[contactSlotOf(bone)].contact; }

void BodyContacts::SetContact(int bone, int contact) {
  contacts_[contactSlotOf(bone)].contact = contact;
}

// An acceleration of (0, 0, 1) counts as rest and gives 0, while (0.3, 0, 1.4) gives 0.5.
double BodyContacts::AccelerationDeviation(int bone) const {
  const Eigen::Vector3f d = vec3(links_.globalAccelerations[bone]) - Eigen::Vector3f{0, 0, 1};
  return length(d);
}

bool BodyContacts::SetNextFrameContactState(int bone, int state) {
  const int slot = contactSlotOf(bone);
  if (slot < 0) return false;
  // Only stored here: ApplyContactOverrides() puts it into effect and EndFrame() ends it. A second
  // call for the same bone replaces the first.
  overrides_.entries[slot] = {bone, 1, state};
  return true;
}

int BodyContacts::PrevFrameContactState(int bone) const {
  const int slot = contactSlotOf(bone);
  return slot < 0 ? -1 : contacts_[slot].contact;
}

void BodyContacts::FollowClimbingFeet() {
  if (climbContact_ == 0) return;
  // Climbing, the ground is wherever the deeper foot stands.
  const double m = std::max(leftFoot().ContactPointNow().z(), rightFoot().ContactPointNow().z());
  // Built from the saved thresholds, not the current ones, so repeated calls do not accumulate: a
  // deeper foot at 0.3 and a saved tol1 of -0.02 give 0.32 each time.
  params().tol1 = static_cast<float>(m - savedStepThresholds_[0]);
  params().tol2 = static_cast<float>(m - savedStepThresholds_[1]);
  params().tol3 = static_cast<float>(m - savedStepThresholds_[2]);
}

// A still foot needs only to pass tol1, which SetStepConstraint() makes negative for levels 0 to
// 1, so it may hover slightly above the ground. A foot deeper than tol3 is in contact however it
// moves. While climbing, depth plays no part.
int BodyContacts::IsFootContact(double depth, double accDeviation, double speed) const {
  const bool still = accDeviation < params().atol && speed < params().vtol;
  if (climbContact_ != 0) return still ? 1 : 0;
  return ((depth > params().tol1 && still) || depth > params().tol3) ? 1 : 0;
}

void BodyContacts::DetectFootContacts() {
  if (params().feetContacts == 0) {
    SetContact(kRightFoot, 0);
    SetContact(kLeftFoot, 0);
    return;
  }
  const std::pair<int, const FootModel*> feet[2] = {{kRightFoot, &rightFoot()},
                                                    {kLeftFoot, &leftFoot()}};
  for (const auto& [bone, foot] : feet) {
    const double depth = static_cast<double>(foot->ContactPointNow().z()) + params().tcrrr;
    const double speed = length(foot->ContactPointVelocity());
    SetContact(bone, IsFootContact(depth, AccelerationDeviation(bone), speed));
  }
}

// The deeper the part, the less stillness is asked for. With limit 0.9, tol1 -0.02, tol2 -0.01 and
// tol3 0.03, a part at 0.885 must have both low acceleration deviation and low speed, at 0.895 low
// deviation is enough, and at 0.94 neither is checked.
bool BodyContacts::HandLikeContact(int bone, double z, double limit) const {
  const Eigen::Vector3d w = work().segment<3>(6 * bone + 3);
  const Eigen::Vector3f v{static_cast<float>(w.x()), static_cast<float>(w.y()),
                          static_cast<float>(w.z())};
  const double a = AccelerationDeviation(bone);
  const double a2 = a * a;
  const double atol2 = static_cast<double>(params().atol) * params().atol;
  const double vtol2 = static_cast<double>(params().vtol) * params().vtol;
  if (z > limit + params().tol1 && a2 < atol2 && dot(v, v) < vtol2) return true;
  if (z > limit + params().tol2 && a2 < atol2) return true;
  return z > limit + params().tol3;
}

void BodyContacts::DetectHandContacts() {
  SetContact(kRightHand, 0);
  SetContact(kLeftHand, 0);
  if (params().handContacts == 0) return;
  const double hipHeight = lengths().hipHeight;
  SetContact(kRightHand,
             HandLikeContact(kRightHand, work()[6 * kRightHand + 2], hipHeight) ? 1 : 0);
  SetContact(kLeftHand, HandLikeContact(kLeftHand, work()[6 * kLeftHand + 2], hipHeight) ? 1 : 0);
}

void BodyContacts::DetectHipContact() {
  SetContact(kHips, 0);
  if (params().hipContact == 0) return;
  // hipContactHeight raises the limit above standing hip depth: 0.9 less 0.1 makes the hips touch
  // from about 0.8.
  const double limit = static_cast<double>(lengths().hipHeight) - params().hipContactHeight;
  SetContact(kHips, HandLikeContact(kHips, work()[6 * kHips + 2], limit) ? 1 : 0);
}

void BodyContacts::ForceContactByCentreOfMass() {
  if (params().forcedContact == 0 || massTable_ == nullptr) return;
  const double c = std::fabs(massTable_->CentreOfMassAcceleration(links_.globalAccelerations).z());
  const bool anyContact = std::any_of(std::begin(contacts_), std::end(contacts_),
                                      [](const ContactRecord& r) { return r.contact == 1; });
  // The accelerations include gravity, so a freely falling body reads near 0 and a supported one
  // near 1. Any detected contact leads to the other branch, which also undoes the g of an earlier
  // forced contact.
  if (!anyContact && c > params().comAccThreshold) {
    // Something carries the body (it does not fall): the deepest enabled part is the support.
    params().g = 1.0f;
    SetContact(kCandidateBones[LowestContactCandidate()], 1);
    BalanceFootContacts();
  } else {
    params().g = static_cast<float>(savedG_);
  }
}

int BodyContacts::LowestContactCandidate() const {
  const KalmanParams& p = params();
  double depth[kContactCount];
  depth[0] = p.hipContact != 0 ? p.hipContactHeight + work()[6 * kHips + 2] : kNoCandidate;
  // Foot contact points are measured from ground level, unlike the depths in work(), and this
  // offset makes the two comparable.
  const double feetBase = static_cast<double>(lengths().hipHeight) + lengths().heelHeight;
  depth[1] = p.feetContacts != 0 ? feetBase + rightFoot().ContactPointNow().z() : kNoCandidate;
  depth[2] = p.feetContacts != 0 ? feetBase + leftFoot().ContactPointNow().z() : kNoCandidate;
  depth[3] = p.handContacts != 0 ? work()[6 * kRightHand + 2] : kNoCandidate;
  depth[4] = p.handContacts != 0 ? work()[6 * kLeftHand + 2] : kNoCandidate;
  // The strict comparison lets the earlier candidate win a tie, so the result is the hips when
  // every part is disabled.
  int best = 0;
  for (int i = 1; i < kContactCount; ++i) {
    if (depth[i] > depth[best]) best = i;
  }
  return best;
}

void BodyContacts::BalanceFootContacts() {
  const int right = ContactOf(kRightFoot);
  const int left = ContactOf(kLeftFoot);
  // The states are 0 or 1, so the method goes on only with exactly one foot in contact.
  if (right + left != 1) return;
  const double depthGap = std::fabs(static_cast<double>(leftFoot().ContactPointNow().z()) -
                                    rightFoot().ContactPointNow().z());
  const double rightSpeed = length(rightFoot().ContactPointVelocity());
  const double leftSpeed = length(leftFoot().ContactPointVelocity());
  if (depthGap <= params().tol1 && std::fabs(rightSpeed - leftSpeed) > params().vtol) {
    const bool rightSlower = rightSpeed < leftSpeed;
    SetContact(kRightFoot, rightSlower ? 1 : 0);
    SetContact(kLeftFoot, rightSlower ? 0 : 1);
  }
}

void BodyContacts::ApplyContactOverrides() {
  const bool replay = replayQuery_ != nullptr && replayQuery_(replayContext_);
  // The entries stand in the order of the contact bones, whatever their bone field holds (a
  // cleared table holds zeros there).
  if (replay && resolving_ == 0) {
    // The table replaces the detected states of all contact bones here, whether or not their set
    // field is 1.
    for (int i = 0; i < kContactCount; ++i) {
      contacts_[i].contact = overrides_.entries[i].state != 0 ? 1 : 0;
    }
    return;
  }
  for (int bone : {kLeftFoot, kRightFoot, kLeftHand, kRightHand, kHips}) {
    ContactOverride& e = overrides_.entries[contactSlotOf(bone)];
    e.bone = bone;
    if (e.set == 1) {
      SetContact(bone, e.state != 0 ? 1 : 0);
    } else {
      // Records the detected state, so that the table agrees with contacts_ after the loop and
      // MarkFrame() can read the table alone.
      e.state = ContactOf(bone);
    }
  }
}

void BodyContacts::ApplyContactEdits(const CalculatedFrame* frame) {
  for (int i = 0; i < kContactCount; ++i) {
    const int bone = kContactBones[i];
    // The bit number is the bone number: for bone 5, editedContacts 0x20 gives set 1. Bones
    // without an edit bit get set 0, which also discards a pending SetNextFrameContactState().
    overrides_.entries[i] = {bone, static_cast<int>((frame->editedContacts >> bone) & 1u),
                             static_cast<int>((frame->contactFlags >> bone) & 1u)};
  }
}

void BodyContacts::MarkFrame(CalculatedFrame& frame) const {
  for (int i = 0; i < kContactCount; ++i) {
    const ContactOverride& e = overrides_.entries[i];
    const std::uint32_t bit = 1u << kContactBones[i];
    // Bits are added and never cleared, so a bit already present in the frame survives even when
    // the state is 0.
    if (e.state != 0) frame.contactFlags |= bit;
    if (e.set != 0) frame.editedContacts |= bit;
  }
}

void BodyContacts::EndFrame() {
  for (ContactOverride& e : overrides_.entries) e.set = 0;
}

void BodyContacts::SetStepConstraint(double x) {
  // Level 0 gives tol1 -0.02, tol2 -0.01, tol3 0.03 and tolerances of 0.2; level 1 gives -0.06,
  // -0.03, 0.01 and 0.6. A higher level thus accepts contacts more readily. x is not clamped.
  params().tol1 = static_cast<float>(-kTol1Span * x - 0.02);
  params().tol2 = static_cast<float>(-kTol2Span * x - 0.01);
  params().tol3 = static_cast<float>(kTol3Span * (1 - x) + 0.01);
  params().atol = params().vtol = static_cast<float>(kToleranceSpan * x + 0.2);
  savedStepThresholds_[0] = params().tol1;
  savedStepThresholds_[1] = params().tol2;
  savedStepThresholds_[2] = params().tol3;
}

void BodyContacts::EnableClimbContact(int flag) {
  climbContact_ = flag;
  // The flag has to be stored first, because ResetClimbContact() branches on it and restores the
  // saved thresholds only when it is 0.
  if (flag == 0) ResetClimbContact();
}

void BodyContacts::ResetClimbContact() {
  if (climbContact_ != 0) {
    params().tol1 = params().tol2 = params().tol3 = 0;
    return;
  }
  params().tol1 = static_cast<float>(savedStepThresholds_[0]);
  params().tol2 = static_cast<float>(savedStepThresholds_[1]);
  params().tol3 = static_cast<float>(savedStepThresholds_[2]);
}

}  // namespace ck
