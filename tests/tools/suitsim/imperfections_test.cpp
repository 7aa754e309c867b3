// Imperfections of a real suit: each is off by default, touches only its own signal, has the size
// asked for, and the seed reproduces it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "suitsim_fixture.h"

namespace {

using namespace suitsimtest;
using Eigen::Quaterniond;
using Eigen::Vector3d;

// Simulates the same short clip with and without one imperfection and measures how far the sensor
// samples move apart. The settings from base() feed both the cached clean run and the noisy ones,
// which keeps their samples aligned; against() turns a noisy recording into Differences, and the
// parameterised cases judge those with rms and largest. Separate tests cover the defaults, lost
// packets, which change the stream but not the samples, and settings that simulate refuses.
suitsim::Options base() {
  suitsim::Options o = shortRun(1.0);
  o.postures = {suitsim::Posture::TPose};
  return o;
}

// Simulated once on first use and then shared by the tests as their reference, so it must stay
// unmodified.
const suitsim::Recording& clean() {
  static const suitsim::Recording rec =
      suitsim::simulate(jumpsClip(), suitsim::builtinJointMap(), base());
  return rec;
}

// Differences from the clean run, per sample and sensor.
struct Differences {
  std::vector<double> orientationAngles;  // radians
  std::vector<Vector3d> acceleration, rate;
  std::vector<Quaterniond> orientation;  // noisy * clean^-1 (world-frame error)
};

// Appends sample by sample and, within a sample, sensor by sensor, so entry n belongs to sensor n
// % sensors.size(); the bias and heading cases rely on that order. The noisy run needs at least as
// many samples and sensors as the clean one, because the clean run sets the loop bounds.
Differences against(const suitsim::Recording& noisy) {
  const suitsim::Recording& ref = clean();
  Differences d;
  for (int k = 0; k < ref.sampleCount(); ++k)
    for (size_t i = 0; i < ref.sensors.size(); ++i) {
      const suitsim::SensorSample& a = noisy.sample(k, static_cast<int>(i));
      const suitsim::SensorSample& b = ref.sample(k, static_cast<int>(i));
      d.orientationAngles.push_back(angleBetween(quat(a.orientation), quat(b.orientation)));
      // For unit quaternions the conjugate is the inverse. Multiplying it on the right leaves the
      // error in world axes, which lets the heading case look for a turn about the vertical.
      d.orientation.push_back(quat(a.orientation) * quat(b.orientation).conjugate());
      d.acceleration.push_back(vec(a.acceleration) - vec(b.acceleration));
      d.rate.push_back(vec(a.angularRate) - vec(b.angularRate));
    }
  return d;
}

// Root mean square per component, not per vector, to compare directly with a noise setting given
// per axis: vectors of (0.02, 0.02, 0.02) have squared norm 0.0012, and a third of that has root
// 0.02. An empty list would divide by zero.
double rms(const std::vector<Vector3d>& v) {
  double sum = 0;
  for (const Vector3d& x : v) sum += x.squaredNorm();
  return std::sqrt(sum / (3.0 * static_cast<double>(v.size())));
}
double largest(const std::vector<Vector3d>& v) {
  double m = 0;
  for (const Vector3d& x : v) m = std::max(m, x.norm());
  return m;
}
// Needs a non-empty list, as it dereferences the iterator; the vector overload above returns 0 for
// an empty one.
double largest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

struct ImperfectionCase {
  const char* name;
  std::function<void(suitsim::Imperfections&)> set;
  std::function<void(const Differences&)> check;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const ImperfectionCase& c, std::ostream* os) { *os << c.name; }

class SuitSimImperfection : public ::testing::TestWithParam<ImperfectionCase> {};

TEST_P(SuitSimImperfection, ChangesOnlyItsSignalByTheSizeAsked) {
  suitsim::Options options = base();
  GetParam().set(options.imperfections);
  const suitsim::Recording noisy =
      suitsim::simulate(jumpsClip(), suitsim::builtinJointMap(), options);
  GetParam().check(against(noisy));
  // The same seed gives the same stream; another seed another.
  EXPECT_EQ(noisy.packetStream(),
            suitsim::simulate(jumpsClip(), suitsim::builtinJointMap(), options).packetStream());
  // Only the seed changes between the two comparisons, so a different stream here comes from the
  // random draws.
  options.imperfections.seed = 77;
  EXPECT_NE(noisy.packetStream(),
            suitsim::simulate(jumpsClip(), suitsim::builtinJointMap(), options).packetStream());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SuitSimImperfection,
    ::testing::Values(
        ImperfectionCase{"AccelerationNoise", [](auto& m) { m.accelerationNoise = 0.02; },
                         [](const Differences& d) {
                           EXPECT_NEAR(rms(d.acceleration), 0.02, 0.002);
                           // Compared with exactly 0, not a tolerance: the signals this setting
                           // does not concern must equal the clean run's.
                           EXPECT_EQ(largest(d.rate), 0);
                           EXPECT_EQ(largest(d.orientationAngles), 0);
                         }},
        ImperfectionCase{"RateNoise", [](auto& m) { m.angularRateNoise = 0.05; },
                         [](const Differences& d) {
                           EXPECT_NEAR(rms(d.rate), 0.05, 0.005);
                           EXPECT_EQ(largest(d.acceleration), 0);
                           EXPECT_EQ(largest(d.orientationAngles), 0);
                         }},
        ImperfectionCase{"OrientationNoise", [](auto& m) { m.orientationNoiseDeg = 1.0; },
                         [](const Differences& d) {
                           double sum = 0;
                           for (double a : d.orientationAngles) sum += a * a;
                           const double rmsAngle = std::sqrt(sum / d.orientationAngles.size());
                           // One degree about each of three axes adds in quadrature: sqrt(3)
                           // degrees, about 0.0302 rad, with a tenth of that as tolerance.
                           EXPECT_NEAR(rmsAngle, std::sqrt(3.0) * M_PI / 180, 0.003);
                           EXPECT_EQ(largest(d.rate), 0);
                           EXPECT_EQ(largest(d.acceleration), 0);
                         }},
        ImperfectionCase{"GyroBias", [](auto& m) { m.gyroBias = 0.03; },
                         [](const Differences& d) {
                           // One constant offset per sensor: 17 sensors x 3 axes of them.
                           const size_t sensors = 17;
                           // The first 17 entries are sample 0, one per sensor, and serve as the
                           // offsets that later samples must repeat: entry 17, sample 1 of the
                           // first sensor, is held against offset 0.
                           std::vector<Vector3d> offsets(d.rate.begin(), d.rate.begin() + sensors);
                           for (size_t n = 0; n < d.rate.size(); ++n)
                             EXPECT_LT((d.rate[n] - offsets[n % sensors]).norm(), 1e-6);
                           // The bounds are wide around 0.03 because just 17 x 3 = 51 values enter
                           // this estimate, however long the run is.
                           EXPECT_GT(rms(offsets), 0.01);
                           EXPECT_LT(rms(offsets), 0.06);
                           EXPECT_EQ(largest(d.acceleration), 0);
                         }},
        ImperfectionCase{"HeadingOffset", [](auto& m) { m.headingOffsetDeg = 10; },
                         [](const Differences& d) {
                           // Each sensor's orientation is turned about the vertical, within the
                           // bound, by the same angle throughout; what it measures is unchanged.
                           const size_t sensors = 17;
                           double spread = 0;
                           for (size_t n = 0; n < d.orientation.size(); ++n) {
                             const Quaterniond& e = d.orientation[n];
                             // With x and y near zero the rotation axis is z, the vertical.
                             EXPECT_LT(std::hypot(e.x(), e.y()), 1e-5);
                             EXPECT_LE(d.orientationAngles[n], 10 * M_PI / 180 + 1e-5);
                             EXPECT_LT(angleBetween(e, d.orientation[n % sensors]), 1e-5);
                             spread = std::max(spread, d.orientationAngles[n]);
                           }
                           // Guards against offsets that are all tiny, which would pass the checks
                           // above: at least one sensor must be turned by more than 3 of the 10
                           // degrees.
                           EXPECT_GT(spread, 3 * M_PI / 180);
                           EXPECT_EQ(largest(d.rate), 0);
                           EXPECT_EQ(largest(d.acceleration), 0);
                         }}),
    [](const ::testing::TestParamInfo<ImperfectionCase>& info) { return info.param.name; });

TEST(SuitSimImperfections, OffByDefault) {
  const suitsim::Imperfections none;
  EXPECT_EQ(none.accelerationNoise + none.angularRateNoise + none.orientationNoiseDeg +
                none.gyroBias + none.headingOffsetDeg + none.dropRate,
            0.0);
  for (std::uint8_t lost : clean().dropped) EXPECT_EQ(lost, 0);
}

// Lost packets leave the samples as they were; the packets simply go missing, about as often as
// asked, and never from the flush frame.
TEST(SuitSimImperfections, DroppedPacketsGoMissing) {
  suitsim::Options options = base();
  options.imperfections.dropRate = 0.25;
  const suitsim::Recording rec =
      suitsim::simulate(jumpsClip(), suitsim::builtinJointMap(), options);
  const Differences d = against(rec);
  // None of the three maxima can be negative, so a sum of 0 means each is 0.
  EXPECT_EQ(largest(d.acceleration) + largest(d.rate) + largest(d.orientationAngles), 0);
  size_t lost = 0;
  for (std::uint8_t x : rec.dropped) lost += x;
  EXPECT_NEAR(static_cast<double>(lost) / rec.dropped.size(), 0.25, 0.03);
  size_t packets = 0;
  // The bound is inclusive because the flush frame has index deviceFrameCount(). Dividing by 37,
  // the bytes of one packet, turns sizes into packet counts.
  for (int n = 0; n <= rec.deviceFrameCount(); ++n) packets += rec.deviceFrame(n).size() / 37;
  // The dropped list has no entries for the flush frame, so its packets, one per sensor, are added
  // on top of those that survived.
  EXPECT_EQ(packets, rec.dropped.size() - lost + rec.sensors.size());
  EXPECT_EQ(rec.deviceFrame(rec.deviceFrameCount()).size(), 37 * rec.sensors.size());
}

TEST(SuitSimImperfections, BadSettingsAreRefused) {
  std::vector<std::function<void(suitsim::Options&)>> faults = {
      [](auto& o) { o.imperfections.dropRate = 1.5; },
      [](auto& o) { o.imperfections.accelerationNoise = -1; },
      [](auto& o) { o.rate = 0; },
      [](auto& o) { o.firstSensorId = 250; },  // 17 sensors do not fit below 256
      [](auto& o) { o.acceleratorType = 3; },
      [](auto& o) {
        // A zero quaternion has no length to normalise and describes no rotation.
        o.mountings[ck::kHips] = {0, 0, 0, 0};
      },
  };
  for (size_t i = 0; i < faults.size(); ++i) {
    // Starts again from valid settings, so each case carries a single fault and the exception can
    // be put down to it.
    suitsim::Options options = base();
    faults[i](options);
    EXPECT_THROW(suitsim::simulate(jumpsClip(), suitsim::builtinJointMap(), options),
                 suitsim::Error)
        << "case " << i;
  }
}

}  // namespace
