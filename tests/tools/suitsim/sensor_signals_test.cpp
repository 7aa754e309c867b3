// What each simulated sensor reports, against the conventions the solver reads them with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ck/solving/body_model.h"
#include "suitsim_fixture.h"

namespace {

using namespace suitsimtest;
using Eigen::Quaterniond;
using Eigen::Vector3d;

const suitsim::Recording& fullRun() {
  static const suitsim::Recording rec =
      suitsim::simulate(jumpsClip(), suitsim::builtinJointMap(), shortRun(3.0));
  return rec;
}

// A sensor at rest: rotated into the solver frame by its own orientation, the acceleration is
// (0, 0, 1) g (the third axis points down), and it turns at no rate. Every posture is held still.
TEST(SuitSimSignals, ReadsRestInEveryPostureAsTheSolverExpects) {
  const suitsim::Recording& rec = fullRun();
  for (suitsim::Posture p : {suitsim::Posture::TPose, suitsim::Posture::APose,
                             suitsim::Posture::SPose, suitsim::Posture::HeadBend}) {
    const suitsim::Segment* hold = rec.hold(p);
    ASSERT_NE(hold, nullptr);
    // The margins keep the smoothing of the blends out; the middle of the hold is still.
    for (int k = hold->firstSample + 12; k < hold->firstSample + hold->sampleCount - 12; k += 7)
      for (size_t i = 0; i < rec.sensors.size(); ++i) {
        const suitsim::SensorSample& s = rec.sample(k, static_cast<int>(i));
        const Vector3d world = quat(s.orientation) * vec(s.acceleration);
        EXPECT_NEAR((world - Vector3d(0, 0, 1)).norm(), 0.0, 1e-5)
            << suitsim::postureName(p) << " sample " << k << " sensor " << i;
        EXPECT_NEAR(vec(s.angularRate).norm(), 0.0, 1e-5);
      }
  }
}

// In the T pose every bone stands in its reference orientation, so the sensor's orientation is
// its mounting on the bone, which is not the identity.
TEST(SuitSimSignals, TPoseOrientationIsTheMountingAndTruthIsIdentity) {
  const suitsim::Recording& rec = fullRun();
  const suitsim::Options defaults;
  const int k = rec.hold(suitsim::Posture::TPose)->firstSample + 50;
  for (size_t i = 0; i < rec.sensors.size(); ++i) {
    const int bone = rec.sensors[i].bone;
    const Quaterniond mounting = quat(defaults.mountings[static_cast<size_t>(bone)]);
    EXPECT_GT(angleBetween(mounting, Quaterniond::Identity()), 0.3) << "bone " << bone;
    EXPECT_LT(angleBetween(quat(rec.sample(k, static_cast<int>(i)).orientation), mounting), 1e-5);
    EXPECT_LT(
        angleBetween(
            quat(rec.truth[static_cast<size_t>(k)].bones[static_cast<size_t>(bone)].orientation),
            Quaterniond::Identity()),
        1e-6);
  }
}

// A suit worn as the library's body model assumes: each sensor turns the model's built-in primary
// direction (its own axes) onto the direction the model expects of its bone in the T pose facing
// +y, and the secondary one onto the bone's side: down the legs and trunk with the left beside
// them, forward along the feet, out along the arms with the back behind them. The fit leaves each
// sensor a few degrees off, never more than asked.
TEST(SuitSimSignals, SensorsWornAsTheBodyModelAssumesPointWhereItExpects) {
  const ck::BodyModel model;
  const Vector3d down(0, 0, 1), forward(0, 1, 0), left(1, 0, 0);
  for (const double offsetDeg : {0.0, 5.0}) {
    const auto mountings = suitsim::wornAsModelAssumes(offsetDeg);
    for (const int bone : suitsim::sensorBones(suitsim::Mode::FullBody)) {
      Vector3d along = down, beside = left;
      if (bone == ck::kRightFoot || bone == ck::kLeftFoot) along = forward;
      if (bone >= ck::kRightShoulder && bone <= ck::kRightHand) along = -left, beside = -forward;
      if (bone >= ck::kLeftShoulder && bone <= ck::kLeftHand) along = left, beside = -forward;
      const auto b = static_cast<size_t>(bone);
      const Vector3d p = model.PrimaryDirections()[b].cast<double>().normalized();
      const Vector3d s = model.SecondaryDirections()[b].cast<double>().normalized();
      const Quaterniond q = quat(mountings[b]);
      const double limit = offsetDeg * M_PI / 180 + 1e-3;  // the mounting is kept in floats
      EXPECT_LE(std::acos(std::min(1.0, (q * p).dot(along))), limit) << "bone " << bone;
      // The built-in pairs are orthogonal to within their three decimals.
      EXPECT_LE(std::acos(std::min(1.0, (q * s).dot(beside))), limit + 0.01) << "bone " << bone;
    }
  }
}

// Over the moving clip, the mean of two successive rates is the turn from one orientation to the
// next, in the sensor's own axes, divided by the sample period (to within what the curvature of
// fast motion leaves between the two; a rate in the wrong axes would be off by its whole size).
// The clip ends abruptly, so the samples past its end are left out.
TEST(SuitSimSignals, AngularRatesAgreeWithTheChangeOfOrientation) {
  const suitsim::Recording& rec = fullRun();
  const suitsim::Segment& clip = rec.segments.back();
  const double dt = 1.0 / rec.rate;
  double largest = 0, worst = 0;
  for (int k = clip.firstSample; k + 4 < clip.firstSample + clip.sampleCount; ++k)
    for (size_t i = 0; i < rec.sensors.size(); ++i) {
      const int s = static_cast<int>(i);
      const Quaterniond step =
          quat(rec.sample(k, s).orientation).conjugate() * quat(rec.sample(k + 1, s).orientation);
      const Eigen::AngleAxisd aa(step.w() < 0 ? Quaterniond(-step.coeffs()) : step);
      const Vector3d fromOrientation = aa.angle() * aa.axis() / dt;
      const Vector3d meanRate =
          0.5 * (vec(rec.sample(k, s).angularRate) + vec(rec.sample(k + 1, s).angularRate));
      largest = std::max(largest, fromOrientation.norm());
      const double e = (fromOrientation - meanRate).norm() / std::max(1.0, fromOrientation.norm());
      worst = std::max(worst, e);
    }
  EXPECT_GT(largest, 3.0) << "the clip should move fast somewhere";
  EXPECT_LT(worst, 0.15);
}

// A clip of our own making whose answer is known: the skeleton rides up and down on a sine and
// spins about the vertical at a constant rate.
suitsim::Clip bobbingAndSpinning(const suitsim::Clip& base, double amplitude, double hz,
                                 double spin) {
  suitsim::Clip clip = base;
  for (int f = 0; f < clip.frameCount; ++f) {
    const double t = f / clip.frameRate;
    for (size_t j = 0; j < clip.joints.size(); ++j) {
      const size_t i = static_cast<size_t>(f) * clip.joints.size() + j;
      clip.rotations[i] = Quaterniond::Identity();
      clip.translations[i] = clip.joints[j].offset;
    }
    clip.rotations[static_cast<size_t>(f) * clip.joints.size()] =
        Quaterniond(Eigen::AngleAxisd(spin * t, Vector3d::UnitY()));
    clip.translations[static_cast<size_t>(f) * clip.joints.size()] =
        Vector3d(0, 20 + amplitude * std::sin(2 * M_PI * hz * t), 0);
  }
  return clip;
}

suitsim::Options clipOnly(double seconds) {
  suitsim::Options o;
  o.postures.clear();
  o.skipFirstFrame = false;
  o.motionSmoothing = 0;
  o.accelerationSmoothing = 0.01;
  o.clipLength = seconds;
  return o;
}

// Moving up is accelerating against gravity: the reading grows heavier by a / 9.79 (the solver's
// metres per second squared per g) and lighter on the way down.
TEST(SuitSimSignals, AccelerationIsGravityLessTheMotionInG) {
  const double amplitude = 2.0, hz = 1.0;  // clip units
  const suitsim::Recording rec = suitsim::simulate(
      bobbingAndSpinning(jumpsClip(), amplitude, hz, 0), suitsim::builtinJointMap(), clipOnly(2.0));
  const double w = 2 * M_PI * hz;
  double peak = 0;
  for (int k = 24; k < rec.sampleCount() - 24; k += 5) {
    const double t = rec.truth[static_cast<size_t>(k)].time;
    // Height h = A sin(wt) in clip units; the solver's z points down.
    const double up = -amplitude * w * w * std::sin(w * t) * rec.metresPerClipUnit;
    const Vector3d expected(0, 0, 1 + up / 9.79);
    for (size_t i = 0; i < rec.sensors.size(); ++i) {
      const suitsim::SensorSample& s = rec.sample(k, static_cast<int>(i));
      const Vector3d world = quat(s.orientation) * vec(s.acceleration);
      EXPECT_NEAR(world.x(), 0, 1e-4);
      EXPECT_NEAR(world.y(), 0, 1e-4);
      EXPECT_NEAR(world.z(), expected.z(), 0.005 + 0.01 * std::fabs(up / 9.79)) << "t " << t;
      peak = std::max(peak, std::fabs(world.z() - 1));
    }
  }
  EXPECT_GT(peak, 0.03);  // the motion shows in the readings
}

// A turn to the left about the BVH's up axis is a turn about the solver's -z (z points down);
// the sensor reports it in its own axes.
TEST(SuitSimSignals, AngularRateIsTheTurnInTheSensorsAxes) {
  const double spin = 1.5;  // rad/s
  const suitsim::Recording rec = suitsim::simulate(bobbingAndSpinning(jumpsClip(), 0, 1, spin),
                                                   suitsim::builtinJointMap(), clipOnly(2.0));
  for (int k = 10; k < rec.sampleCount() - 10; k += 9)
    for (size_t i = 0; i < rec.sensors.size(); ++i) {
      const suitsim::SensorSample& s = rec.sample(k, static_cast<int>(i));
      const Vector3d world = quat(s.orientation) * vec(s.angularRate);
      EXPECT_NEAR((world - Vector3d(0, 0, -spin)).norm(), 0, 1e-4) << "sample " << k;
    }
}

// Sampled at another rate the clip lasts as long, and every moment shows the same pose.
TEST(SuitSimSignals, AnotherRateKeepsTheDurationAndThePoses) {
  // Without postures the clip starts at time 0 at every rate, so the sample times line up.
  suitsim::Options options = shortRun(2.0);
  options.postures.clear();
  std::vector<suitsim::Recording> recs;
  for (int rate : {60, 96, 120}) {
    options.rate = rate;
    recs.push_back(suitsim::simulate(jumpsClip(), suitsim::builtinJointMap(), options));
    const suitsim::Recording& rec = recs.back();
    const suitsim::Segment& clip = rec.segments.back();
    EXPECT_NEAR(clip.sampleCount / double(rate), 2.0, 2.5 / rate) << rate << " Hz";
    EXPECT_NEAR(rec.truth.back().time, rec.truth[static_cast<size_t>(clip.firstSample)].time + 2.0,
                2.0 / rate);
  }
  // Times shared by 60, 96 and 120 Hz: every quarter second.
  for (double t = 0.25; t < 2.0; t += 0.25) {
    const auto& a = recs[0].truth[static_cast<size_t>(std::lround(t * 60))];
    const auto& b = recs[1].truth[static_cast<size_t>(std::lround(t * 96))];
    const auto& c = recs[2].truth[static_cast<size_t>(std::lround(t * 120))];
    for (int bone = 0; bone < ck::kSegmentCount; ++bone) {
      if (!a.bones[static_cast<size_t>(bone)].placed) continue;
      EXPECT_LT((vec(a.bones[static_cast<size_t>(bone)].position) -
                 vec(c.bones[static_cast<size_t>(bone)].position))
                    .norm(),
                1e-5);
      EXPECT_LT((vec(b.bones[static_cast<size_t>(bone)].position) -
                 vec(c.bones[static_cast<size_t>(bone)].position))
                    .norm(),
                1e-5);
    }
    EXPECT_NEAR(quat(recs[0].sample(std::lround(t * 60), 3).orientation)
                    .angularDistance(quat(recs[2].sample(std::lround(t * 120), 3).orientation)),
                0, 1e-5);
  }
}

}  // namespace
