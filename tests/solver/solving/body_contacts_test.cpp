#include "ck/solving/body_contacts.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "ck/solving/foot_model.h"
#include "ck/solving/kalman_params.h"
#include "ck/solving/segment_mass_table.h"

namespace ck {
namespace {

// The contact logic over a body of its own: every segment 0.2 m long, the hips 0.9 m above the
// ground, every bone at rest (reading 1 g) and both feet held flat 30 cm above the ground, the
// left one at +x.
struct ContactRig {
  KalmanParams params = defaultKalmanParams();
  PartLengths lengths;
  FootModel right;
  FootModel left;
  float acc[kBoneCount][3];
  Eigen::VectorXd work = Eigen::VectorXd::Zero(kStateSize);
  Eigen::VectorXd state = Eigen::VectorXd::Zero(kStateSize);
  SegmentMassTable masses;
  BodyContacts contacts{ContactLinks{&params, &lengths, &right, &left, acc, &work, &state}};

  ContactRig() {
    for (auto& a : acc) vec3(a) = Eigen::Vector3f{0, 0, 1};
    for (int s = 0; s < kSegmentCount; ++s) lengths.firstPart[s] = lengths.secondPart[s] = 0.2f;
    lengths.hipHeight = 0.9f;
    contacts.RememberParams();
    contacts.SetSegmentMassTable(&masses);
    for (FootModel* f : {&right, &left}) {
      f->Reshape(0.25, 0.06);
      f->ApplyCalibration({0, 1, 0}, {1, 0, 0});
    }
    PlaceFoot(right, {-0.1f, 0, -0.3f});
    PlaceFoot(left, {0.1f, 0, -0.3f});
  }
  // The foot at rest with its ankle at `ankle` (depth below the ground), taken as its anchor.
  static void PlaceFoot(FootModel& foot, const Eigen::Vector3f& ankle) {
    const float q[4] = {1, 0, 0, 0};
    foot.SetPose(q, ankle);
    foot.SetMotion({}, {}, ankle);
    foot.Update();
  }
  // Contacts forced through the override table, as contact editing does.
  void Force(std::initializer_list<std::pair<int, int>> states) {
    for (auto [bone, state] : states) contacts.SetNextFrameContactState(bone, state);
    contacts.ApplyContactOverrides();
  }
  int Contact(int bone) const { return contacts.PrevFrameContactState(bone); }
};

TEST(BodyContacts, FootRuleWithDefaultThresholds) {
  ContactRig rig;
  struct Case {
    double depth, acc, speed;
    int contact;
  } cases[] = {
      {-0.03, 0.0, 0.0, 1},                         // 3 cm above the plane, still
      {-0.05, 0.0, 0.0, 0},                         // 5 cm above
      {0.0125, 0.0, 0.0, 1},                        // deeper than tol3 always counts
      {0.0125, 2.0, 3.0, 1}, {-0.01, 0.0, 0.5, 0},  // faster than vtol above the plane
      {-0.01, 0.5, 0.0, 0},                         // shaken
      {0.011, 0.0, 0.5, 0},                         // moving, not yet deeper than tol3
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rig.contacts.IsFootContact(c.depth, c.acc, c.speed), c.contact)
        << c.depth << " " << c.acc << " " << c.speed;
  }
}

TEST(BodyContacts, ClimbingThresholdsStandBelowTheDeeperFoot) {
  ContactRig rig;
  ContactRig::PlaceFoot(rig.left, {0.1f, 0, 0.3f});  // the left foot a step lower
  rig.contacts.FollowClimbingFeet();
  EXPECT_FLOAT_EQ(rig.params.tol1, -0.04f);  // not climbing: nothing moves
  rig.contacts.EnableClimbContact(1);
  rig.contacts.FollowClimbingFeet();
  const double m = rig.left.ContactPointNow().z();
  ASSERT_GT(m, rig.right.ContactPointNow().z());
  EXPECT_FLOAT_EQ(rig.params.tol1, static_cast<float>(m - static_cast<double>(-0.04f)));
  EXPECT_FLOAT_EQ(rig.params.tol2, static_cast<float>(m - static_cast<double>(-0.02f)));
  EXPECT_FLOAT_EQ(rig.params.tol3, static_cast<float>(m - static_cast<double>(0.012f)));
  // Climbing, only stillness counts.
  EXPECT_EQ(rig.contacts.IsFootContact(-1.0, 0.1, 0.1), 1);
  EXPECT_EQ(rig.contacts.IsFootContact(0.5, 0.1, 0.5), 0);
  rig.contacts.EnableClimbContact(0);
  EXPECT_FLOAT_EQ(rig.params.tol1, -0.04f);
  EXPECT_FLOAT_EQ(rig.params.tol3, 0.012f);
}

TEST(BodyContacts, FeetAreDetectedByDepthAndStillness) {
  ContactRig rig;
  ContactRig::PlaceFoot(rig.right, {-0.1f, 0, 0.2f});  // sunk into the ground
  rig.contacts.DetectFootContacts();
  EXPECT_EQ(rig.Contact(kRightFoot), 1);
  EXPECT_EQ(rig.Contact(kLeftFoot), 0);
  rig.params.feetContacts = 0;
  rig.contacts.DetectFootContacts();
  EXPECT_EQ(rig.Contact(kRightFoot), 0);
}

TEST(BodyContacts, NoForcedContactInFreeFall) {
  ContactRig rig;
  rig.params.feetContacts = 0;  // no foot is detected: only the forced contact could set one
  for (auto& a : rig.acc) vec3(a).setZero();
  rig.params.g = 0.5f;
  rig.contacts.DetectFootContacts();
  rig.contacts.ForceContactByCentreOfMass();
  for (int i = 0; i < kContactCount; ++i) EXPECT_EQ(rig.contacts.Records()[i].contact, 0);
  EXPECT_EQ(rig.params.g, 1.0f);  // the gravity of the parameter record
  // Supported (reading 1 g) with no detected contact: the deepest enabled part is forced.
  for (auto& a : rig.acc) vec3(a) = Eigen::Vector3f{0, 0, 1};
  rig.contacts.ForceContactByCentreOfMass();
  // Every candidate is switched off, so the first in order, the hips, takes it.
  EXPECT_EQ(rig.contacts.Records()[0].contact, 1);
}

TEST(BodyContacts, TheLowestEnabledPartTakesTheForcedContact) {
  ContactRig rig;
  rig.params.handContacts = 1;
  rig.work[6 * kLeftHand + 2] = 5.0;  // a hand far below everything else
  rig.contacts.ForceContactByCentreOfMass();
  EXPECT_EQ(rig.Contact(kLeftHand), 1);
  EXPECT_EQ(rig.Contact(kRightFoot), 0);
  rig.contacts.Clear();
  rig.params.handContacts = 0;
  ContactRig::PlaceFoot(rig.right, {-0.1f, 0, 0.1f});  // the right foot is the lower one
  rig.contacts.ForceContactByCentreOfMass();
  EXPECT_EQ(rig.Contact(kRightFoot), 1);
  EXPECT_EQ(rig.Contact(kLeftFoot), 0);
  EXPECT_EQ(rig.Contact(kLeftHand), 0);
}

TEST(BodyContacts, OverridesWinForOneFrameAndMarkTheFrame) {
  ContactRig rig;
  EXPECT_FALSE(rig.contacts.SetNextFrameContactState(5, 1));
  EXPECT_EQ(rig.contacts.PrevFrameContactState(5), -1);
  ContactRig::PlaceFoot(rig.right, {-0.1f, 0, 0.2f});
  rig.contacts.DetectFootContacts();
  ASSERT_EQ(rig.Contact(kRightFoot), 1);
  rig.Force({{kRightFoot, 0}, {kRightHand, 1}});
  EXPECT_EQ(rig.Contact(kRightFoot), 0);
  EXPECT_EQ(rig.Contact(kRightHand), 1);
  CalculatedFrame frame;
  rig.contacts.MarkFrame(frame);
  EXPECT_EQ(frame.contactFlags, 1u << kRightHand);
  EXPECT_EQ(frame.editedContacts, (1u << kRightFoot) | (1u << kRightHand));
  // The next frame detects again and the unedited entries follow detection.
  rig.contacts.EndFrame();
  rig.contacts.DetectFootContacts();
  rig.contacts.DetectHandContacts();
  rig.contacts.ApplyContactOverrides();
  EXPECT_EQ(rig.Contact(kRightFoot), 1);
  EXPECT_EQ(rig.Contact(kRightHand), 0);
  CalculatedFrame next;
  rig.contacts.MarkFrame(next);
  EXPECT_EQ(next.contactFlags, 1u << kRightFoot);
  EXPECT_EQ(next.editedContacts, 0u);
}

TEST(BodyContacts, ReplayTakesTheStoredContactsUnlessARangeIsResolved) {
  ContactRig rig;
  ContactRig::PlaceFoot(rig.right, {-0.1f, 0, 0.2f});  // detection would see the right foot
  CalculatedFrame stored;
  stored.contactFlags = 1u << kLeftHand;
  stored.editedContacts = 0;
  rig.contacts.ApplyContactEdits(&stored);
  rig.contacts.SetContactReplay(true);
  rig.contacts.DetectFootContacts();
  rig.contacts.ApplyContactOverrides();
  EXPECT_EQ(rig.Contact(kLeftHand), 1);
  EXPECT_EQ(rig.Contact(kRightFoot), 0);
  rig.contacts.ApplyContactEdits(&stored);
  rig.contacts.SetResolving(true);
  rig.contacts.DetectFootContacts();
  rig.contacts.DetectHandContacts();
  rig.contacts.ApplyContactOverrides();
  EXPECT_EQ(rig.Contact(kRightFoot), 1);
  EXPECT_EQ(rig.Contact(kLeftHand), 0);
}

TEST(BodyContacts, OneFootPullsTheRestOfTheBodyByItsError) {
  ContactRig rig;
  rig.Force({{kRightFoot, 1}, {kLeftFoot, 0}});
  ContactRig::PlaceFoot(rig.right, {-0.1f, 0, 0});
  const float q[4] = {1, 0, 0, 0};
  rig.right.SetPose(q, {-0.09f, 0, 0});  // slid 1 cm since the last frame
  const Eigen::Vector3f drift = rig.right.ContactPointDrift();
  const double depth = rig.params.tcrrr + static_cast<double>(rig.right.ContactPointNow().z());
  ASSERT_NEAR(drift.x(), 0.01, 1e-6);
  const Eigen::VectorXd before = rig.work;
  rig.contacts.ClearCorrections();
  rig.contacts.CorrectByFootContacts();
  const Eigen::VectorXd& after = rig.work;
  const KalmanParams& p = rig.params;
  for (int seg : {0, 6, 14}) {
    EXPECT_NEAR(before[6 * seg] - after[6 * seg], p.KBodyX * drift.x(), 1e-6) << seg;
    EXPECT_NEAR(before[6 * seg + 2] - after[6 * seg + 2], p.KBodyX * depth, 1e-6) << seg;
    EXPECT_NEAR(rig.contacts.DisplacementCorrection(seg).x(), p.KBodyX * drift.x(), 1e-6);
  }
  EXPECT_NEAR(before[6 * kRightFoot] - after[6 * kRightFoot], p.kFeetX * drift.x(), 1e-6);
  EXPECT_NEAR(before[6 * kRightFoot + 2] - after[6 * kRightFoot + 2], p.kFeetX * p.kFeetZ * depth,
              1e-6);
  rig.contacts.ClearCorrections();
  EXPECT_EQ(rig.contacts.DisplacementCorrection(0).x(), 0.0f);
}

TEST(BodyContacts, AHandDoesNotMoveTheBodyWhileAFootTouches) {
  ContactRig rig;
  rig.params.handContacts = 1;
  rig.Force({{kRightHand, 1}, {kRightFoot, 1}});
  rig.work[6 * kRightHand] = 0.03;
  const Eigen::VectorXd before = rig.work;
  rig.contacts.CorrectByHandContacts();
  for (int seg = 0; seg < kSegmentCount; ++seg) {
    if (seg == kRightHand) continue;
    EXPECT_EQ(before.segment<6>(6 * seg), rig.work.segment<6>(6 * seg)) << seg;
  }
  EXPECT_NE(before.segment<3>(6 * kRightHand), rig.work.segment<3>(6 * kRightHand));
}

TEST(BodyContacts, AHandAloneCarriesTheBody) {
  ContactRig rig;
  rig.params.handContacts = 1;
  rig.Force({{kRightHand, 1}, {kRightFoot, 0}, {kLeftFoot, 0}, {kHips, 0}, {kLeftHand, 0}});
  rig.work[6 * kRightHand] += 0.02;  // the hand slid 2 cm since the last frame
  const Eigen::VectorXd before = rig.work;
  // A hand on the ground lies as deep as the standing body's ankles: five parts of 0.2 m.
  const double support = 1.0 + rig.params.tcrrr;
  const double depthError = before[6 * kRightHand + 2] - support;
  rig.contacts.CorrectByHandContacts();
  const Eigen::VectorXd& after = rig.work;
  const double kx = rig.params.KBodyX, kf = rig.params.kFeetX;
  for (int s : {0, 3, 14}) {
    EXPECT_NEAR(before[6 * s] - after[6 * s], kx * 0.02, 1e-6) << s;
    EXPECT_NEAR(before[6 * s + 2] - after[6 * s + 2], kx * depthError, 1e-6) << s;
  }
  EXPECT_NEAR(before[6 * kRightHand] - after[6 * kRightHand], kf * 0.02, 1e-6);
  EXPECT_NEAR(rig.contacts.DisplacementCorrection(kRightHand).z(), kf * depthError, 1e-6);
}

TEST(BodyContacts, HipsOnTheGroundCarryTheBodyOnlyWithoutFeet) {
  ContactRig rig;
  rig.params.hipContact = 1;
  // Sitting: the hips lie hipContactHeight above the ground.
  rig.Force({{kHips, 1}, {kRightFoot, 1}});
  const Eigen::VectorXd before = rig.work;
  rig.contacts.CorrectByHipContact();
  EXPECT_EQ(rig.work.segment<6>(6 * kSpine), before.segment<6>(6 * kSpine));
  EXPECT_NE(rig.work[2], before[2]);
  rig.Force({{kHips, 1}, {kRightFoot, 0}, {kLeftFoot, 0}});
  const Eigen::VectorXd again = rig.work;
  const KalmanParams& p = rig.params;
  const double depthError =
      again[2] - (static_cast<double>(rig.lengths.hipHeight) + p.tcrrr - p.hipContactHeight);
  rig.contacts.CorrectByHipContact();
  EXPECT_NEAR(again[6 * kSpine + 2] - rig.work[6 * kSpine + 2], p.KBodyX * depthError, 1e-9);
}

TEST(BodyContacts, StepConstraintLevelsAndClearing) {
  ContactRig rig;
  struct Case {
    double level;
    float tol1, tol2, tol3, tol;
  } cases[] = {{0, -0.02f, -0.01f, 0.03f, 0.2f},
               {0.5, -0.04f, -0.02f, 0.02f, 0.4f},
               {1, -0.06f, -0.03f, 0.01f, 0.6f}};
  for (const Case& c : cases) {
    rig.contacts.SetStepConstraint(c.level);
    EXPECT_FLOAT_EQ(rig.params.tol1, c.tol1);
    EXPECT_FLOAT_EQ(rig.params.tol2, c.tol2);
    EXPECT_FLOAT_EQ(rig.params.tol3, c.tol3);
    EXPECT_FLOAT_EQ(rig.params.atol, c.tol);
    EXPECT_FLOAT_EQ(rig.params.vtol, c.tol);
  }
  rig.Force({{kHips, 1}});
  rig.contacts.Clear();
  EXPECT_EQ(rig.Contact(kHips), 0);
  EXPECT_EQ(rig.contacts.Overrides().entries[0].set, 0);
  EXPECT_EQ(rig.contacts.Records()[0].bone, kHips);
}

}  // namespace
}  // namespace ck
