// Which parts of the body rest on a support (feet, hands, hips) and how those supports hold the
// estimate: per-frame detection, the forced contact of a carried body, outside overrides and
// edits, step constraint and climb contact, and the corrections the contacts apply.
#pragma once

#include <Eigen/Dense>
#include <cstdint>

#include "CkLib/ck_solver.h"
#include "ck/base/standard_bone_table.h"
#include "ck/base/vector_math.h"
#include "ck/solving/calculated_frame.h"
#include "ck/solving/part_lengths.h"

namespace ck {

class FootModel;
class SegmentMassTable;

constexpr int kContactCount = 5;  // bones 0, 3, 6, 10, 14 in this order

struct ContactRecord {
  std::int32_t bone;
  std::int32_t contact;
};

// Contact states forced from outside for the next frame (contact editing, CkSetNextFrameContact).
struct ContactOverride {
  std::int32_t bone;
  std::int32_t set;
  std::int32_t state;
};

struct ContactOverrides {
  ContactOverride entries[kContactCount];
};

// Position of a contact bone in the five-entry contact tables, or -1.
int contactSlotOf(int bone);

// What the contact logic reads and corrects; every pointer is owned by the solver and outlives
// the contact logic.
struct ContactLinks {
  KalmanParams* params = nullptr;  // the forced contact and climb contact write g and thresholds
  const PartLengths* lengths = nullptr;
  const FootModel* rightFoot = nullptr;
  const FootModel* leftFoot = nullptr;
  const float (*globalAccelerations)[3] = nullptr;  // per bone, world frame, g
  Eigen::VectorXd* work = nullptr;                  // this frame's estimate, corrected in place
  const Eigen::VectorXd* state = nullptr;           // the last frame's estimate
};

class BodyContacts {
 public:
  explicit BodyContacts(const ContactLinks& links);
  void SetSegmentMassTable(const SegmentMassTable* table) { massTable_ = table; }
  // Keeps the thresholds and gravity of a new parameter record as the ones to return to.
  void RememberParams();
  // Forgets every contact, override and correction.
  void Clear();

  // Steps of a frame, in the order the solver runs them.
  void FollowClimbingFeet();
  void DetectFootContacts();
  void DetectHandContacts();
  void DetectHipContact();
  void ForceContactByCentreOfMass();
  void ApplyContactOverrides();
  void ClearCorrections();
  void CorrectByFootContacts();
  void CorrectByHandContacts();
  void CorrectByHipContact();
  // The frame's contact and edit flags; then the overrides of this frame are spent.
  void MarkFrame(CalculatedFrame& frame) const;
  void EndFrame();

  // The foot rule: depth below the ground, acceleration deviation (g) and speed (m/s).
  int IsFootContact(double depth, double accDeviation, double speed) const;

  // Forces a contact bone's state for the next frame; false for a bone that is no contact bone.
  bool SetNextFrameContactState(int bone, int state);
  // The contact state of the last frame; -1 for a bone that is no contact bone.
  int PrevFrameContactState(int bone) const;
  const ContactRecord* Records() const { return contacts_; }
  ContactOverrides& Overrides() { return overrides_; }
  // Takes a stored frame's contact edits as the overrides of the next frame.
  void ApplyContactEdits(const CalculatedFrame* frame);
  // Asked every frame whether stored frames of a recording dictate the contacts (raw-file
  // processing outside pre-calculation and priming); range re-solves are excluded separately.
  using ContactReplayQuery = bool (*)(const void* context);
  void SetContactReplayQuery(ContactReplayQuery query, const void* context) {
    replayQuery_ = query;
    replayContext_ = context;
  }
  // A fixed answer, for owners that know the mode up front.
  void SetContactReplay(bool on) { SetContactReplayQuery(on ? &always : nullptr, nullptr); }
  void SetResolving(bool on) { resolving_ = on ? 1 : 0; }

  void SetStepConstraint(double level);
  void EnableClimbContact(int flag);
  void ResetClimbContact();
  // Position correction the contact step applied to a segment (0..20) in the last frame.
  Eigen::Vector3f DisplacementCorrection(int segment) const;

 private:
  void SetContact(int bone, int contact);
  int ContactOf(int bone) const;
  double AccelerationDeviation(int bone) const;
  bool HandLikeContact(int bone, double z, double limit) const;
  int LowestContactCandidate() const;
  void BalanceFootContacts();
  // Depth of a hand that rests on the ground: the standing body's ankles, plus the ground height.
  double HandSupportDepth() const;
  // Pulls every segment but the excluded ones back by the contact error.
  void ShiftBody(const double delta[3], const double velocity[3], int exclude1, int exclude2);
  void FootError(const FootModel& foot, double delta[3]) const;
  void CorrectFoot(int bone, const FootModel& foot);
  void HandError(int bone, double delta[3]) const;
  void CorrectHand(int bone);
  static bool always(const void*) { return true; }
  KalmanParams& params() const { return *links_.params; }
  const PartLengths& lengths() const { return *links_.lengths; }
  const FootModel& rightFoot() const { return *links_.rightFoot; }
  const FootModel& leftFoot() const { return *links_.leftFoot; }
  Eigen::VectorXd& work() const { return *links_.work; }
  const Eigen::VectorXd& state() const { return *links_.state; }

  ContactLinks links_;
  const SegmentMassTable* massTable_ = nullptr;
  ContactRecord contacts_[kContactCount];
  ContactOverrides overrides_{};
  double savedStepThresholds_[3] = {};
  double savedG_ = 1.0;
  int climbContact_ = 0;
  std::uint8_t resolving_ = 0;
  ContactReplayQuery replayQuery_ = nullptr;
  const void* replayContext_ = nullptr;
  double displacementCorrection_[kSegmentCount][3] = {};
};

}  // namespace ck
