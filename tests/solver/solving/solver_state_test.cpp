/*
 * Checks how SolverState moves an estimate between its published copy (Current), its working copy
 * (Work), flat records and stored frames. Each test calls Allocate first and then loads a ramp
 * through Replace, so that a value landing at a wrong index shows up. The tests then follow the
 * estimate through Capture and Restore, through BeginFrame and Commit, through RestoreFrame, and
 * through ZeroOut.
 */
#include "ck/solving/solver_state.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ck/solving/kalman_params.h"

namespace ck {
namespace {

// An estimate whose every value differs.
Eigen::VectorXd ramp(double start) {
  Eigen::VectorXd v(kStateSize);
  for (int i = 0; i < kStateSize; ++i) v[i] = start + 0.5 * i;
  return v;
}

TEST(SolverState, ARecordGivesBackEstimateCovarianceAndInput) {
  SolverState state;
  state.Allocate();
  ASSERT_TRUE(state.Replace(ramp(1)));
  // Random values make the matrix unsymmetric, so a copy transposed on one side only fails the
  // comparison below.
  Eigen::MatrixXd covariance = Eigen::MatrixXd::Random(kCovarianceSide, kCovarianceSide);
  // The input frame the owner writes first (6680 bytes after the solver's fixed part).
  RecordedInput input{};
  input.quats[7][2] = 0.25f;
  input.acc[100][1] = -3;
  input.rates[166][0] = 9;
  IntegralState record{};
  std::memcpy(record.bytes + 1112, &input, sizeof input);
  const std::int32_t used = sizeof input;
  std::memcpy(record.bytes, &used, sizeof used);
  KalmanParams params = defaultKalmanParams();
  params.handContacts = 1;
  // The result counts the fixed part and the 42 by 42 doubles, 1112 + 14112 = 15224 bytes; the
  // 6680 input bytes are not in it.
  EXPECT_EQ(state.Capture(params, covariance, &record), 1112 + 42 * 42 * 8);
  std::int32_t total;
  std::memcpy(&total, record.bytes, sizeof total);
  // Capture has replaced the input size at the start of the record with the total.
  EXPECT_EQ(total, CK_INTEGRAL_STATE_SIZE);

  SolverState restored;
  restored.Allocate();
  Eigen::MatrixXd back = Eigen::MatrixXd::Zero(kCovarianceSide, kCovarianceSide);
  RecordedInput inputBack{};
  restored.Restore(&record, back, &inputBack);
  EXPECT_EQ(restored.Current(), ramp(1));
  EXPECT_EQ(restored.Work(), ramp(1));
  EXPECT_EQ(back, covariance);
  EXPECT_EQ(std::memcmp(&inputBack, &input, sizeof input), 0);
}

TEST(SolverState, AFrameIsWorkedOnAndThenPublished) {
  SolverState state;
  state.Allocate();
  state.Replace(ramp(0));
  state.BeginFrame();
  state.Work()[3] = 100;
  EXPECT_EQ(state.Current()[3], 1.5);  // the published estimate waits for the end of the frame
  state.Commit();
  EXPECT_EQ(state.Current()[3], 100);
  // Replacing needs a whole estimate.
  EXPECT_FALSE(state.Replace(Eigen::VectorXd::Zero(10)));
  EXPECT_EQ(state.Current()[3], 100);
}

TEST(SolverState, StoredFrameGivesWhatItHas) {
  SolverState state;
  state.Allocate();
  state.Replace(ramp(0));
  Eigen::MatrixXd covariance = Eigen::MatrixXd::Constant(kCovarianceSide, kCovarianceSide, 2);
  Eigen::VectorXd stored = ramp(7);
  CalculatedFrame frame;
  frame.state = stored.data();  // no covariance with it
  state.RestoreFrame(&frame, covariance);
  EXPECT_EQ(state.Current(), stored);
  EXPECT_EQ(state.Work(), ramp(0));  // the next frame starts from the restored estimate anyway
  // The null covariance pointer leaves the caller's matrix as it was.
  EXPECT_EQ(covariance(5, 9), 2.0);
}

TEST(SolverState, ZeroOutMovesEveryPositionAndNoVelocity) {
  SolverState state;
  state.Allocate();
  state.Replace(ramp(1));
  state.ZeroOut(Eigen::Vector3f{1, 2, 3});
  const SolverState& shown = state;
  for (const Eigen::VectorXd* v : {&shown.Current(), &shown.Work()}) {
    for (int s = 0; s < kSegmentCount; ++s) {
      EXPECT_EQ((*v)[6 * s], ramp(1)[6 * s] - ramp(1)[0] + 1) << s;
      // In segment 1 this is element 8: the ramp gives 1 + 0.5 * 8 = 5, segment 0 has 2 here and
      // goes to 3, so the result is 5 - 2 + 3 = 6.
      EXPECT_EQ((*v)[6 * s + 2], ramp(1)[6 * s + 2] - ramp(1)[2] + 3) << s;
      EXPECT_EQ((*v)[6 * s + 4], ramp(1)[6 * s + 4]) << s;
    }
  }
  EXPECT_EQ(state.Version(), 1);
  state.SetVersion(3);
  EXPECT_EQ(state.Version(), 3);
}

}  // namespace
}  // namespace ck
