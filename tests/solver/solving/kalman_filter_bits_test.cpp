// The filter's hand-written products against the plain Eigen expressions of the same step: every
// state entry and covariance entry must keep its bits, frame after frame.
#include <gtest/gtest.h>

#include <Eigen/Cholesky>
#include <cmath>
#include <cstring>
#include <random>

#include "ck/base/standard_bone_table.h"
#include "ck/solving/kalman_filter.h"
#include "ck/solving/kalman_params.h"
#include "support/solver_rig.h"

namespace ck {
namespace {

// Joint j ties segment kChild[j] to segment kParent[j]; the reference reads its measurement as
// child minus parent. Entry 6 is 7 on 11 and entry 7 is 7 on 17, so segment 7 is a child twice,
// while 11 and 15 are only ever parents. The two tables must stay aligned index by index.
constexpr int kChild[kJointCount] = {1,  2,  3,  4,  5,  6,  7,  7,  8,  9,
                                     10, 12, 13, 14, 16, 17, 18, 19, 20, 0};
constexpr int kParent[kJointCount] = {0, 1,  2,  0,  4,  5,  11, 17, 7,  8,
                                      9, 11, 12, 13, 15, 16, 17, 18, 19, 20};

using Sparse = Eigen::SparseMatrix<double>;

// The filter step written with Eigen's sparse and dense products.
struct Reference {
  Sparse F, Fa, B, C, Ca, Q, R;
  Eigen::MatrixXd P;

  explicit Reference(const KalmanParams& p) {
    // The float period is widened before the multiplication, so the product is rounded as a
    // double; a float product could differ in its last bits and fail the comparison. damp1
    // shortens only the step from velocity to position: 0.1 and 0.5 give about 0.05, while B below
    // uses the full period.
    const double dt = static_cast<double>(p.framePeriod) * p.damp1;
    const double period = p.framePeriod;
    F.resize(kStateSize, kStateSize);
    // The covariance has one position row and one velocity row per segment, shared by x, y and z,
    // so this is F with the three axes folded into one.
    Fa.resize(kCovarianceSide, kCovarianceSide);
    B.resize(kStateSize, 3 * kSegmentCount);
    for (int s = 0; s < kSegmentCount; ++s) {
      for (int k = 0; k < 3; ++k) {
        F.coeffRef(6 * s + k, 6 * s + k) = 1;
        F.coeffRef(6 * s + k, 6 * s + 3 + k) = dt;
        F.coeffRef(6 * s + 3 + k, 6 * s + 3 + k) = p.damp;
        B.coeffRef(6 * s + k, 3 * s + k) = 0.5 * period * period;
        B.coeffRef(6 * s + 3 + k, 3 * s + k) = period;
      }
      Fa.coeffRef(2 * s, 2 * s) = 1;
      Fa.coeffRef(2 * s, 2 * s + 1) = dt;
      Fa.coeffRef(2 * s + 1, 2 * s + 1) = p.damp;
    }
    C.resize(6 * kJointCount, kStateSize);
    Ca.resize(2 * kJointCount, kCovarianceSide);
    for (int j = 0; j < kJointCount; ++j) {
      for (int k = 0; k < 6; ++k) {
        C.coeffRef(6 * j + k, 6 * kChild[j] + k) = 1;
        C.coeffRef(6 * j + k, 6 * kParent[j] + k) = -1;
      }
      for (int k = 0; k < 2; ++k) {
        Ca.coeffRef(2 * j + k, 2 * kChild[j] + k) = 1;
        Ca.coeffRef(2 * j + k, 2 * kParent[j] + k) = -1;
      }
    }
    // Filling through coeffRef leaves gaps in the sparse storage, so it is packed once all entries
    // are in.
    for (Sparse* m : {&F, &Fa, &B, &C, &Ca}) m->makeCompressed();
  }

  // Advances x and P in place by one predict and correct. P must carry over from the previous
  // step, and Q and R must be set before the call.
  void Step(Eigen::VectorXd& x, const Eigen::VectorXd& u, const Eigen::VectorXd& d, double c,
            double pDamping) {
    Eigen::VectorXd predicted = F * x;
    predicted += B * u;
    x = predicted;
    const Sparse FaT = Fa.transpose();
    const Sparse CaT = Ca.transpose();
    Eigen::MatrixXd t = Fa * P;
    P = t * FaT;
    P += Q;
    // Taken from the predicted P and used three times: for S, for the gain and for the covariance
    // update.
    const Eigen::MatrixXd CP = Ca * P;
    Eigen::MatrixXd S = CP * CaT;
    S += R;
    // Solving S * K^T = CP gives the gain without inverting S, as S and P are symmetric. LDLT also
    // copes with S = 0: its solve yields zeros for zero pivots instead of dividing by them.
    const Eigen::LDLT<Eigen::MatrixXd> ldlt(S);
    const Eigen::MatrixXd gainT = ldlt.solve(CP);
    const Eigen::MatrixXd K = gainT.transpose();
    Eigen::VectorXd innovation = C * x;
    innovation = d - innovation;
    for (int k = 0; k < 3; ++k) {
      Eigen::VectorXd in(2 * kJointCount);
      // Each axis is corrected alone with the same gain. Row r counts position and velocity
      // triples in turn: r = 3, k = 1 reads innovation[10], the y velocity of joint 1.
      for (int r = 0; r < 2 * kJointCount; ++r) in[r] = innovation[3 * r + k];
      Eigen::VectorXd out(kCovarianceSide);
      out.noalias() = K * in;
      for (int i = 0; i < kCovarianceSide; ++i) x[3 * i + k] += c * out[i];
    }
    // noalias is valid because CP is a separate matrix, computed before P changes. The factor c
    // scales only the state correction, not this update.
    P.noalias() -= K * CP;
    P *= pDamping;
  }
};

// Compares bytes, not values: == would accept -0.0 for +0.0 and would reject identical NaNs.
bool sameBits(const double* a, const double* b, int n) {
  return std::memcmp(a, b, sizeof(double) * static_cast<std::size_t>(n)) == 0;
}

struct Case {
  const char* name;
  float framePeriod, damp, damp1, covarianceStart;
  double pDamping;
  double noise;  // 0: no process or joint noise at all
  bool signedZeros;
};

TEST(KalmanFilterBits, StepsKeepTheBitsOfThePlainEigenProducts) {
  const Case cases[] = {
      {"defaults", 1.0f / 96, 1.0f, 1.0f, 0.001f, 0.99, 1.0, false},
      {"damped", 0.1f, 0.5f, 0.5f, 2.0f, 1.0, 0.3, true},
      {"noise-free", 1.0f / 60, 0.9f, 1.0f, 0.001f, 0.99, 0.0, true},
      {"no covariance", 1.0f / 96, 1.0f, 1.0f, 0.0f, 0.99, 0.0, false},  // S = 0: zero pivots
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    KalmanParams p = defaultKalmanParams();
    p.framePeriod = tc.framePeriod;
    p.damp = tc.damp;
    p.damp1 = tc.damp1;
    p.covarianceStart = tc.covarianceStart;
    KalmanFilter f;
    f.Allocate();
    f.BuildTransition(p);
    f.BuildControl(p);
    f.BuildJoints();
    f.ResetCovariance(p);
    Reference ref(p);
    // P is copied only once; from here the reference carries its own covariance, so a difference
    // in one frame would feed into the next.
    ref.P = f.Covariance();
    ref.Q = f.ProcessNoise();
    ref.R = f.JointNoise();

    std::mt19937 rng(7);
    std::uniform_real_distribution<double> any(-2.0, 2.0);
    std::uniform_real_distribution<double> positive(0.01, 3.0);
    Eigen::VectorXd x(kStateSize), mine(kStateSize);
    for (int i = 0; i < kStateSize; ++i) x[i] = any(rng);
    mine = x;
    for (int frame = 0; frame < 12; ++frame) {
      SCOPED_TRACE(frame);
      for (int s = 0; s < kSegmentCount; ++s) {
        const double q = tc.noise * positive(rng);
        // The block is q times the outer product of (0.5, 1) with itself, hence symmetric: q = 2
        // gives 0.5, 1, 1, 2.
        f.ProcessNoise().coeffRef(2 * s, 2 * s) = q * 0.25;
        f.ProcessNoise().coeffRef(2 * s, 2 * s + 1) = q * 0.5;
        f.ProcessNoise().coeffRef(2 * s + 1, 2 * s) = q * 0.5;
        f.ProcessNoise().coeffRef(2 * s + 1, 2 * s + 1) = q;
      }
      for (int i = 0; i < 2 * kJointCount; ++i) {
        f.JointNoise().coeffRef(i, i) = tc.noise * positive(rng) * 1e-3;
      }
      for (int i = 0; i < f.ControlInput().size(); ++i) f.ControlInput()[i] = 10 * any(rng);
      for (int i = 0; i < f.JointTargets().size(); ++i) f.JointTargets()[i] = 0.3 * any(rng);
      if (tc.signedZeros) {
        // Negative zeros where sums start from +0.0.
        for (int i = 0; i < kStateSize; i += 5) mine[i] = x[i] = -0.0;
        // A stride of 4 over triples reaches every axis: entries 0, 4 and 8 are x, y and z of
        // segments 0, 1 and 2.
        for (int i = 0; i < f.ControlInput().size(); i += 4) f.ControlInput()[i] = -0.0;
      }
      ref.Q = f.ProcessNoise();
      ref.R = f.JointNoise();
      // Copied before the filter runs, so both sides work from the same inputs whatever the filter
      // does to its own.
      const Eigen::VectorXd u = f.ControlInput();
      const Eigen::VectorXd d = f.JointTargets();

      f.Predict(mine);
      f.Correct(mine, p, tc.pDamping);
      ref.Step(x, u, d, p.c, tc.pDamping);
      ASSERT_TRUE(sameBits(mine.data(), x.data(), kStateSize));
      ASSERT_TRUE(sameBits(f.Covariance().data(), ref.P.data(), kCovarianceSide * kCovarianceSide));
    }
  }
}

// The filter of a solver running a motion: after each frame a copy of it takes one more step from
// the solver's own covariance, noise, control input and targets, with the innovation matrices of a
// real run, beside the plain Eigen step.
TEST(KalmanFilterBits, StepsOfARealRunKeepTheBitsOfThePlainEigenProducts) {
  testsupport::SolverRig rig;
  const KalmanParams params = *rig.solver().GetKalmanParams();
  for (int frame = 0; frame < 48; ++frame) {
    SCOPED_TRACE(frame);
    testsupport::InputFrame input;
    // Bones 1, 4, 7 up to 19 swing by at most 0.3 rad, odd ones about y and even ones about z,
    // each with its own phase.
    for (int bone = 1; bone < kSegmentCount; bone += 3) {
      const auto q =
          testsupport::axisAngle({0, bone % 2 ? 1.0f : 0.0f, bone % 2 ? 0.0f : 1.0f},
                                 0.3f * std::sin(0.2f * static_cast<float>(frame + bone)));
      input.SetBone(bone, q.data(), {0.1f * std::cos(0.3f * static_cast<float>(frame)), 0, 0},
                    {0, 0.5f, 0});
    }
    rig.Solve(input);

    KalmanFilter f = rig.solver().Filter();
    // Built afresh from the solver's matrices in each frame, so every comparison covers a single
    // step and no difference carries over.
    Reference ref(params);
    ref.P = f.Covariance();
    ref.Q = f.ProcessNoise();
    ref.R = f.JointNoise();
    Eigen::VectorXd x = rig.State();
    Eigen::VectorXd mine = x;
    const Eigen::VectorXd u = f.ControlInput();
    const Eigen::VectorXd d = f.JointTargets();
    f.Predict(mine);
    f.Correct(mine, params, rig.solver().PDamping());
    ref.Step(x, u, d, params.c, rig.solver().PDamping());
    ASSERT_TRUE(sameBits(mine.data(), x.data(), kStateSize));
    ASSERT_TRUE(sameBits(f.Covariance().data(), ref.P.data(), kCovarianceSide * kCovarianceSide));
  }
}

}  // namespace
}  // namespace ck
