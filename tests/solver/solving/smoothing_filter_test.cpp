#include "ck/solving/smoothing_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ck {
namespace {

constexpr int kRows = kSegmentCount * SmoothingFilter::kRowSize;

struct Frame {
  std::vector<double> rows = std::vector<double>(kRows, 0.0);
  float quats[kSegmentCount][4];
  Frame() {
    for (auto& q : quats) q[0] = 1, q[1] = q[2] = q[3] = 0;
  }
};

struct Attached : SmoothingFilter {
  Attached() {
    AttachSolver(kSegmentCount);
    SetEnabled(1);
  }
};

// A frame whose every position coordinate is t, and whose velocities are -t.
Frame ramp(double t) {
  Frame f;
  for (int s = 0; s < kSegmentCount; ++s) {
    for (int k = 0; k < 3; ++k) {
      f.rows[6 * s + k] = t;
      f.rows[6 * s + 3 + k] = -t;
    }
  }
  return f;
}

TEST(SmoothingFilter, DefaultsGiveElevenEntriesAndAFiveFrameLag) {
  Attached f;
  EXPECT_EQ(f.HistoryLength(), 11);
  EXPECT_EQ(f.Lag(), 5);
  const auto w = f.GetWindows();
  EXPECT_EQ(w.rootPosition, 5);
  EXPECT_EQ(w.feetPosition, 3);
  EXPECT_EQ(w.otherRotation, 3);
}

TEST(SmoothingFilter, LinearMotionComesOutLaggedByTheLargestWindow) {
  Attached f;
  for (int t = 0; t < 30; ++t) {
    Frame in = ramp(t);
    f.Apply(in.rows.data(), in.quats);
    if (t >= 10) {
      // A centred average of a ramp is the ramp at the centre: t - 5, for every window.
      EXPECT_DOUBLE_EQ(f.Positions()[0], t - 5.0) << t;
      EXPECT_DOUBLE_EQ(f.Positions()[6 * 3 + 1], t - 5.0) << t;
      EXPECT_DOUBLE_EQ(f.Positions()[6 * 9 + 2], t - 5.0) << t;
      // Velocities are the current frame's.
      EXPECT_DOUBLE_EQ(f.Positions()[6 * 9 + 3], -t);
    }
  }
}

TEST(SmoothingFilter, WindowsAreKeptInsideOneToFifty) {
  Attached f;
  f.SetWindows(80, 3, 3, 5, 3, 3);
  EXPECT_EQ(f.GetWindows().rootPosition, 50);
  EXPECT_EQ(f.HistoryLength(), 101);
  f.SetWindows(0, -4, 3, 5, 3, 3);
  EXPECT_EQ(f.GetWindows().rootPosition, 1);
  EXPECT_EQ(f.GetWindows().feetPosition, 1);
  f.SetWindows(-1, -1, -1, -1, -1, -1);
  EXPECT_EQ(f.HistoryLength(), 3);
  // Still produces finite output.
  Frame in = ramp(2);
  f.Apply(in.rows.data(), in.quats);
  EXPECT_DOUBLE_EQ(f.Positions()[0], 2.0);
}

TEST(SmoothingFilter, WindowOfOneGivesTheCentreEntry) {
  Attached f;
  f.SetWindows(1, 1, 1, 1, 1, 1);
  for (int t = 0; t < 5; ++t) {
    Frame in = ramp(t * t);
    f.Apply(in.rows.data(), in.quats);
    if (t >= 1) {
      EXPECT_DOUBLE_EQ(f.Positions()[0], (t - 1) * (t - 1));
    }
  }
}

TEST(SmoothingFilter, ConstantPoseKeepsPositionsAndShortensOrientationsSlightly) {
  Attached f;
  Frame in = ramp(0.5);
  const float a = 0.4f;
  for (auto& q : in.quats) q[0] = std::cos(a), q[1] = std::sin(a), q[2] = q[3] = 0;
  f.Apply(in.rows.data(), in.quats);
  EXPECT_DOUBLE_EQ(f.Positions()[0], 0.5);
  // Segment 9 uses window 3: five steps (k = -3..2 without 0), each scaling by
  // cos(acos(0.9999) / 6).
  const float* q = f.Orientations()[9];
  const double theta = static_cast<float>(std::acos(0.9999f) / 6.0f);
  const double expectedLength = std::pow(std::cos(theta), 5);
  const double len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  EXPECT_NEAR(len, expectedLength, 1e-6);
  EXPECT_NEAR(len, 0.999986, 2e-6);
  EXPECT_NEAR(q[1] / q[0], std::tan(a), 1e-4);  // direction kept
}

TEST(SmoothingFilter, RotationIsAveragedAroundTheCentre) {
  Attached f;
  f.SetWindows(1, 1, 1, 1, 1, 1);  // rotations average entries centre-1 and centre+0
  auto about = [](float angle, Frame& fr) {
    for (auto& q : fr.quats)
      q[0] = std::cos(angle / 2), q[3] = std::sin(angle / 2), q[1] = q[2] = 0;
  };
  Frame a, b;
  about(0.0f, a);
  about(0.2f, b);
  f.Apply(a.rows.data(), a.quats);
  f.Apply(a.rows.data(), a.quats);
  f.Apply(b.rows.data(), b.quats);  // history: a, a, b -> centre a; k = -1 is a
  EXPECT_NEAR(f.Orientations()[0][3], 0.0f, 1e-3);
  f.Apply(b.rows.data(), b.quats);  // history: a, b, b -> centre b, pulled back towards a
  const float* q = f.Orientations()[0];
  // r = a b^-1 = {cos 0.1, 0, 0, -sin 0.1}; theta = 0.1 / 2; d = {cos theta, 0, 0, -sin 0.1 sin
  // theta}
  const double pull = 2 * std::atan2(std::sin(0.1) * std::sin(0.05), std::cos(0.05));
  EXPECT_NEAR(2 * std::atan2(q[3], q[0]), 0.2 - pull, 1e-4);
  EXPECT_GT(pull, 0.005);
}

TEST(SmoothingFilter, ResetRefillsTheHistoryWithTheNextFrame) {
  Attached f;
  for (int t = 0; t < 20; ++t) {
    Frame in = ramp(t);
    f.Apply(in.rows.data(), in.quats);
  }
  f.Reset();
  Frame in = ramp(100);
  f.Apply(in.rows.data(), in.quats);
  EXPECT_DOUBLE_EQ(f.Positions()[0], 100.0);
  EXPECT_DOUBLE_EQ(f.Positions()[3], -100.0);
}

}  // namespace
}  // namespace ck
