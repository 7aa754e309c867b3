/*
 * Checks that a solver can be captured, restored, shifted and cleared, and that it then solves on
 * as expected. The replay tests feed a sway that depends on the frame number alone, save the
 * solver between two frames, solve further, go back and solve the same frames again. States are
 * compared for exact equality there, because equal state and equal input must give equal results
 * to the last bit. Other tests read single fields of the byte record at fixed offsets, or compare
 * the state before and after a direct change.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ck/solving/stored_frame.h"
#include "support/solver_rig.h"

namespace ck {
namespace {

using testsupport::axisAngle;
using testsupport::InputFrame;
using testsupport::SolverRig;

// Returns a copy that later solves leave alone, unlike covarianceOf, whose reference follows the
// filter.
Eigen::VectorXd stateOf(const Kalmansteps& k) { return k.Snapshot().Current(); }

const Eigen::MatrixXd& covarianceOf(const Kalmansteps& k) { return k.Filter().Covariance(); }

// A frame of a body swaying slowly: the frames differ so that a replay must reproduce them.
InputFrame swayFrame(int i) {
  InputFrame f;
  const auto q = axisAngle({0, 1, 0}, 0.1f * std::sin(0.05f * i));
  for (int b : {kHips, kSpine, kSpine1, kSpine2, kSpine3}) f.SetBone(b, q.data(), {0.01f, 0, 0});
  return f;
}

// What the avatar writes before the solver: its last input frame.
void writeInput(IntegralState& record, const InputFrame& f) {
  // The three arrays fill bytes 1112 to 7792 without a gap, which is the 6680 bytes counted at the
  // start of the record. This runs before GetIntegralState, which replaces the count with
  // CK_INTEGRAL_STATE_SIZE.
  std::int32_t used = 0;
  std::memcpy(record.bytes + 1112, f.quats, sizeof f.quats);
  std::memcpy(record.bytes + 3784, f.acc, sizeof f.acc);
  std::memcpy(record.bytes + 5788, f.rates, sizeof f.rates);
  used += 6680;
  std::memcpy(record.bytes, &used, 4);
}

TEST(KalmanstepsState, CaptureAndRestoreReplaysFramesIdentically) {
  SolverRig rig;
  Kalmansteps& k = rig.solver();
  for (int i = 0; i < 60; ++i) rig.Solve(swayFrame(i));
  IntegralState record{};
  writeInput(record, swayFrame(59));
  // 15224 bytes on top of the 6680 input bytes make 21904, which is where the covariance ends:
  // 7792 + 42 * 42 * 8.
  EXPECT_EQ(k.GetIntegralState(&record), 15224);
  std::int32_t used;
  std::memcpy(&used, record.bytes, 4);
  EXPECT_EQ(used, CK_INTEGRAL_STATE_SIZE);

  std::vector<Eigen::VectorXd> first;
  std::vector<std::uint32_t> firstContacts;
  for (int i = 60; i < 90; ++i) {
    rig.Solve(swayFrame(i));
    first.push_back(stateOf(k));
    firstContacts.push_back(k.Frame().contactFlags);
  }
  const Eigen::MatrixXd firstCovariance = covarianceOf(k);

  k.SetIntegralState(&record);
  for (int i = 60; i < 90; ++i) {
    rig.Solve(swayFrame(i));
    ASSERT_EQ(stateOf(k), first[i - 60]) << "frame " << i;
    ASSERT_EQ(k.Frame().contactFlags, firstContacts[i - 60]);
  }
  EXPECT_EQ(covarianceOf(k), firstCovariance);
}

TEST(KalmanstepsState, CaptureWritesSwitchesAndSegments) {
  SolverRig rig;
  Kalmansteps& k = rig.solver();
  for (int i = 0; i < 5; ++i) rig.Solve(swayFrame(i));
  IntegralState record{};
  writeInput(record, swayFrame(4));
  k.GetIntegralState(&record);
  std::int32_t value;
  std::memcpy(&value, record.bytes + 8, 4);
  EXPECT_EQ(value, 1);  // feet contacts
  // A segment takes 52 bytes from offset 20: a 4-byte index, then six doubles. Segment 7 starts at
  // 20 + 364 = 384, and its depth, the third double, lies at 384 + 4 + 16 = 404.
  std::memcpy(&value, record.bytes + 20 + 52 * 7, 4);
  EXPECT_EQ(value, 7);
  double depth;
  std::memcpy(&depth, record.bytes + 20 + 52 * 7 + 4 + 16, 8);
  EXPECT_EQ(depth, stateOf(k)[6 * 7 + 2]);
  double p;
  // Element 43 of a matrix with 42 columns is row 1, column 1, since 43 = 42 + 1.
  std::memcpy(&p, record.bytes + 7792 + 8 * 43, 8);
  EXPECT_EQ(p, covarianceOf(k)(1, 1));
}

TEST(KalmanstepsState, CaptureNeverWritesOutsideTheRecord) {
  SolverRig rig;
  // None of these counts is the usual 6680. Adding 15224 bytes after 7000 or 20000 would end at
  // 22224 or 35224, past the 21904 bytes of the layout, and -50 would start before the record.
  for (std::int32_t used : {-50, 20000, 7000}) {
    IntegralState record{};
    std::memcpy(record.bytes, &used, 4);
    rig.solver().GetIntegralState(&record);  // AddressSanitizer guards the bounds
    std::int32_t after;
    std::memcpy(&after, record.bytes, 4);
    EXPECT_EQ(after, CK_INTEGRAL_STATE_SIZE) << used;
  }
}

TEST(KalmanstepsState, RestoringAStoredFrameResolvesTheNextOneIdentically) {
  SolverRig rig;
  Kalmansteps& k = rig.solver();
  for (int i = 0; i < 30; ++i) rig.Solve(swayFrame(i));
  // Keep a copy of frame 29 as the avatar stores it.
  const Eigen::VectorXd current = stateOf(k);
  std::vector<double> state(current.data(), current.data() + kStateSize);
  std::vector<double> covariance(k.Frame().covariance, k.Frame().covariance + 42 * 42);
  InputFrame input = swayFrame(29);
  CalculatedFrame stored;
  stored.state = state.data();
  stored.covariance = covariance.data();
  stored.quaternions = input.quats;
  stored.accelerations = input.acc;
  stored.angularRates = input.rates;
  rig.Solve(swayFrame(30));
  const Eigen::VectorXd expected = stateOf(k);
  // Solving on to frame 39 makes sure the result below comes from the restored frame and not from
  // what the solver still held.
  for (int i = 31; i < 40; ++i) rig.Solve(swayFrame(i));
  k.RestoreFrameState(&stored);
  rig.Solve(swayFrame(30));
  EXPECT_EQ(stateOf(k), expected);
}

TEST(KalmanstepsState, ZeroOutMovesTheHipsToTheOffset) {
  SolverRig rig;
  Kalmansteps& k = rig.solver();
  for (int i = 0; i < 20; ++i) rig.Solve(swayFrame(i));
  const Eigen::VectorXd before = stateOf(k);
  const Eigen::MatrixXd covariance = covarianceOf(k);
  // The offset is where the hips end up, not a distance to add: the second pass starts with the
  // hips at the origin and must leave them at (0.5, -1, 0.25). Segments keep their displacement
  // from the hips, so `before` serves both passes.
  for (const Eigen::Vector3f& offset :
       {Eigen::Vector3f{0, 0, 0}, Eigen::Vector3f{0.5f, -1, 0.25f}}) {
    k.ZeroOutPosition(offset);
    const Eigen::VectorXd after = stateOf(k);
    const Eigen::Vector3d o(offset.x(), offset.y(), offset.z());
    for (int s = 0; s < kSegmentCount; ++s) {
      const Eigen::Vector3d moved = after.segment<3>(6 * s) - o;
      const Eigen::Vector3d relative = before.segment<3>(6 * s) - before.segment<3>(0);
      EXPECT_LT((moved - relative).norm(), 1e-12) << s;
      EXPECT_EQ(after.segment<3>(6 * s + 3), before.segment<3>(6 * s + 3)) << s;
    }
    EXPECT_EQ(covarianceOf(k), covariance);
    EXPECT_NEAR(k.Snapshot().Work()[1], offset.y(), 1e-12);
  }
}

TEST(KalmanstepsState, ClearingForgetsContactsAndPosition) {
  SolverRig rig;
  Kalmansteps& k = rig.solver();
  Eigen::VectorXd initial = stateOf(k);
  for (int i = 0; i < 20; ++i) rig.Solve(swayFrame(i));
  // Without a contact and an override in place first, the checks for zero after the clearing would
  // prove nothing.
  ASSERT_EQ(k.Contacts().PrevFrameContactState(kLeftFoot), 1);
  k.Contacts().SetNextFrameContactState(kHips, 1);
  k.ClearIntegralState();
  for (int bone : kContactBones) EXPECT_EQ(k.Contacts().PrevFrameContactState(bone), 0);
  EXPECT_EQ(k.Contacts().Overrides().entries[0].set, 0);
  EXPECT_EQ(stateOf(k), initial);
  EXPECT_DOUBLE_EQ(covarianceOf(k)(3, 2), 0.001f);
}

TEST(KalmanstepsState, UpdateXtMovesTheBodyAtOnce) {
  SolverRig rig;
  Kalmansteps& k = rig.solver();
  InputFrame still;
  for (int i = 0; i < 50; ++i) rig.Solve(still);
  Eigen::VectorXd s = stateOf(k);
  for (int seg = 0; seg < kSegmentCount; ++seg) s[6 * seg] += 2.0;
  k.UpdateXt(s);
  EXPECT_EQ(stateOf(k), s);
  int index = 0;
  Eigen::Vector3f contact;
  k.GetFootContactPoint(kRightFoot, &index, &contact);
  // The contact point lies near the foot's position but not on it, hence the wide tolerance; a
  // point left at the old place would be about 2 m off.
  EXPECT_NEAR(contact.x(), s[6 * kRightFoot], 0.2);
  rig.Solve(still);
  EXPECT_NEAR(rig.Position(kHips).x(), s[0], 0.01);
  // A vector of the wrong size is ignored.
  k.UpdateXt(Eigen::VectorXd::Zero(10));
  EXPECT_NEAR(rig.Position(kHips).x(), s[0], 0.01);
}

}  // namespace
}  // namespace ck

namespace ck {
namespace {

struct Recorder : ICalculatedFrameHandleDelegate {
  std::vector<int> frames;
  void OnCalculatedFrame(CalculatedFrame* frame) override { frames.push_back(frame->frameIndex); }
};

TEST(KalmanstepsState, SolvingAStoredFrameWritesTheResultsBack) {
  testsupport::SolverRig rig;
  Kalmansteps& k = rig.solver();
  for (int i = 0; i < 30; ++i) rig.Solve(swayFrame(i));
  // A frame as pre-calculation stores it: its input and an old solve.
  StoredFrame stored;
  const InputFrame input = swayFrame(30);
  rig.Solve(input);
  CalculatedFrame::CopyFrom(&stored, &k.Frame(), true);
  stored.frameIndex = 7;
  stored.contactFlags = 0;  // as if the old solve had seen no contact
  for (int i = 31; i < 40; ++i) rig.Solve(swayFrame(i));

  Recorder recorder;
  k.SetDelegate(&recorder);
  auto unpacked = std::make_unique<UnpackedFrame>();
  stored.Unpack(*unpacked);
  k.SolveStoredFrame(&stored, *unpacked);
  EXPECT_EQ(recorder.frames, std::vector<int>{7});
  EXPECT_EQ(stored.frameIndex, 7);
  EXPECT_NE(stored.state, k.Frame().state);  // the stored frame keeps its own copy
  for (int i = 0; i < kStateSize; ++i) ASSERT_EQ(stored.state[i], k.Frame().state[i]);
  EXPECT_EQ(stored.contactFlags, k.Frame().contactFlags);
  EXPECT_NE(stored.contactFlags, 0u);
  auto after = std::make_unique<UnpackedFrame>();
  stored.Unpack(*after);
  // Component 2 is y, the axis of the sway, so it is non-zero at frame 30 and shows that the input
  // survived the write-back.
  EXPECT_EQ(after->quaternions[kHips][2], input.quats[kHips][2]);
}

}  // namespace
}  // namespace ck
