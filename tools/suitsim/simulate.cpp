// From the timeline of poses to what every sensor reports and what truly happened.
#include <algorithm>
#include <cmath>

#include "ck/solving/body_dimensions.h"
#include "suitsim/frames.h"
#include "suitsim/random_stream.h"
#include "suitsim/suitsim.h"
#include "suitsim/timeline.h"

namespace suitsim {
namespace {

using namespace ck;
using Eigen::Quaterniond;
using Eigen::Vector3d;

constexpr double kDegree = M_PI / 180.0;
// Metres per second squared in one g: the value the solver uses to turn readings back into
// accelerations, so a perfect reading gives the motion back exactly.
constexpr double kGravity = 9.79;
// Half the step of the central differences that give rates and speeds, seconds.
constexpr double kRateStep = 1.0 / 960.0;

// The numbers are mixed into the seeds of the random streams, so renumbering or inserting an entry
// changes what existing seeds produce.
enum Purpose : std::uint64_t {
  kOrientationNoise = 1,
  kAccelerationNoise,
  kRateNoise,
  kBias,
  kHeading,
  kDrop
};

QuaternionF toArray(Quaterniond q) {
  if (q.w() < 0) q.coeffs() = -q.coeffs();  // one sign for one rotation
  return {static_cast<float>(q.w()), static_cast<float>(q.x()), static_cast<float>(q.y()),
          static_cast<float>(q.z())};
}
std::array<float, 3> toArray(const Vector3d& v) {
  return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}
// The array holds w first, as Eigen's constructor takes it, whereas coeffs() keeps w last.
// Normalising lets a mounting have any length that checkOptions accepts.
Quaterniond fromArray(const QuaternionF& q) {
  return Quaterniond(q[0], q[1], q[2], q[3]).normalized();
}
// The rotation vector (axis times angle) of a rotation.
Vector3d rotationVector(const Quaterniond& q) {
  // q and -q are the same rotation; the one with w >= 0 has an angle of at most 180 degrees, the
  // shorter way round.
  const Eigen::AngleAxisd aa(q.w() < 0 ? Quaterniond(-q.coeffs()) : q);
  return aa.angle() * aa.axis();
}
Quaterniond fromRotationVector(const Vector3d& v) {
  const double angle = v.norm();
  // A zero vector has no axis and v / angle would be NaN. This is the normal case when orientation
  // noise is off.
  if (angle == 0) return Quaterniond::Identity();
  return Quaterniond(Eigen::AngleAxisd(angle, v / angle));
}

// Everything that turns the timeline's clip-unit, BVH-axis poses into solver-frame quantities.
struct Scene {
  double scale;                           // metres per clip unit
  double hipHeight;                       // metres: depth of the ground in the solver frame
  Quaterniond heading;                    // the scene's turn about the solver's vertical
  std::vector<Quaterniond> tPoseInverse;  // per clip joint

  // The bone's rotation away from the T pose, in solver axes.
  Quaterniond boneRotation(const GlobalPose& pose, int joint) const {
    const size_t j = static_cast<size_t>(joint);
    // Taking out the T pose rotation removes the clip's own joint axes, so in the T pose each bone
    // is left with the heading alone.
    return (heading * toSolver(Quaterniond(pose.rotations[j] * tPoseInverse[j]))).normalized();
  }
  Vector3d point(const Vector3d& clipPoint) const {
    // The clip's ground, y = 0, lands at z = hipHeight, and a point at hip height lands at z = 0.
    return heading * (toSolver(Vector3d(clipPoint * scale)) + Vector3d(0, 0, hipHeight));
  }
  Vector3d vector(const Vector3d& clipVector) const {
    // For differences such as accelerations: scaled and turned like a point, but without the
    // ground offset.
    return heading * toSolver(Vector3d(clipVector * scale));
  }
};

// Sensor sites sampled on a fine, regular grid so that accelerations at any sample time can be
// taken as the second derivative of a local least-squares quadratic (Gaussian weights): the
// clip's positions are too rough to difference directly.
class AccelerationSource {
 public:
  AccelerationSource(const Clip& clip, const Rig& rig, const Timeline& timeline,
                     const std::vector<int>& bones, double sigma, double end)
      : bones_(bones), sigma_(sigma) {
    // A sigma of 0.004 s gives steps of 0.001 s and about 25 grid points within 3 sigma of a
    // sample; above about 0.0083 s the step stays at 1/480 s.
    step_ = sigma > 0 ? std::min(1.0 / 480.0, sigma / 4) : 1.0 / 480.0;
    reach_ = sigma > 0 ? 3 * sigma : step_;
    // The grid begins one reach and one step before time 0 and runs as far past end, so a window
    // centred on either is full on both sides. The timeline is therefore asked for poses outside
    // its own span.
    start_ = -reach_ - step_;
    const int count = static_cast<int>(std::ceil((end + 2 * (reach_ + step_)) / step_)) + 1;
    sites_.resize(static_cast<size_t>(count) * bones.size());
    Pose pose;
    GlobalPose g;
    for (int i = 0; i < count; ++i) {
      timeline.poseAt(start_ + i * step_, pose);
      forwardKinematics(clip, pose, g);
      for (size_t b = 0; b < bones.size(); ++b)
        sites_[static_cast<size_t>(i) * bones.size() + b] = sensorSite(rig, bones[b], g);
    }
    gridCount_ = count;
  }

  // Accelerations (clip units / s^2, BVH axes) of every sensor site at time t.
  void at(double t, std::vector<Vector3d>& out) {
    // The caller reuses out from sample to sample, and the fit below adds into it, so it must
    // start from zero.
    out.assign(bones_.size(), Vector3d::Zero());
    const int first = std::max(0, static_cast<int>(std::ceil((t - reach_ - start_) / step_)));
    const int last =
        std::min(gridCount_ - 1, static_cast<int>(std::floor((t + reach_ - start_) / step_)));
    // A quadratic has three coefficients, so with fewer than three grid points the normal matrix
    // could not be inverted.
    if (sigma_ <= 0 || last - first < 2) {
      // Plain second difference around the nearest grid point.
      const int i =
          std::clamp(static_cast<int>(std::lround((t - start_) / step_)), 1, gridCount_ - 2);
      // The clamp on i leaves a grid point on either side, even for a time beyond the ends of the
      // grid.
      for (size_t b = 0; b < bones_.size(); ++b)
        out[b] = (site(i + 1, b) - 2 * site(i, b) + site(i - 1, b)) / (step_ * step_);
      return;
    }
    // Fit p(t + sigma u) = c0 + c1 u + c2 u^2; the acceleration is 2 c2 / sigma^2.
    Eigen::Matrix3d normal = Eigen::Matrix3d::Zero();
    weights_.clear();
    for (int i = first; i <= last; ++i) {
      // Measuring time in sigmas keeps u within about -3..3 and the entries of normal at moderate
      // sizes, so that inverting it stays accurate.
      const double u = (start_ + i * step_ - t) / sigma_;
      const Vector3d basis(1, u, u * u);
      const double w = std::exp(-0.5 * u * u);
      normal += w * basis * basis.transpose();
    }
    const Eigen::Matrix3d inverse = normal.inverse();
    for (int i = first; i <= last; ++i) {
      const double u = (start_ + i * step_ - t) / sigma_;
      const double w = std::exp(-0.5 * u * u);
      // Row 2 of the inverse picks out c2. The weights depend on the times alone, not on the
      // positions, so one set serves all the sensor sites.
      weights_.push_back(2.0 / (sigma_ * sigma_) * w * inverse.row(2).dot(Vector3d(1, u, u * u)));
    }
    for (size_t b = 0; b < bones_.size(); ++b)
      for (int i = first; i <= last; ++i)
        out[b] += weights_[static_cast<size_t>(i - first)] * site(i, b);
  }

 private:
  const Vector3d& site(int i, size_t b) const {
    return sites_[static_cast<size_t>(i) * bones_.size() + b];
  }

  std::vector<int> bones_;
  double sigma_;
  double step_ = 0;
  double reach_ = 0;
  double start_ = 0;
  int gridCount_ = 0;
  std::vector<Vector3d> sites_;
  // Scratch space that at() refills on each fitted call, so one object cannot serve two threads at
  // once.
  std::vector<double> weights_;
};

void checkOptions(const Options& o) {
  if (o.rate < 2 || o.rate > 1000) throw Error("suit rate must lie in 2..1000 samples per second");
  const int sensors = static_cast<int>(sensorBones(o.mode).size());
  // Ids run on from firstSensorId, so the last one must fit too: with 17 sensors the first may be
  // at most 239, since 239 + 16 = 255.
  if (o.firstSensorId < 1 || o.firstSensorId + sensors - 1 > 255)
    throw Error("sensor ids must lie in 1..255");
  if (o.firstFrameId < 0 || o.firstFrameId > 255) throw Error("first frame id must lie in 0..255");
  if (o.acceleratorType < 0 || o.acceleratorType > 2)
    throw Error("accelerator type must be 0, 1 or 2");
  if (o.holdMarginSamples < 0 || o.transitionSeconds <= 0)
    throw Error("hold margin must not be negative and transitions must take time");
  const Imperfections& m = o.imperfections;
  if (m.orientationNoiseDeg < 0 || m.accelerationNoise < 0 || m.angularRateNoise < 0 ||
      m.gyroBias < 0 || m.headingOffsetDeg < 0 || !(m.dropRate >= 0 && m.dropRate <= 1))
    throw Error("imperfections must not be negative and the drop rate must lie in 0..1");
  // Written as a negated test so that NaN, which fails these comparisons, is refused as well.
  if (!(o.contactHeight >= 0 && o.contactSpeed >= 0 && o.accelerationSmoothing >= 0 &&
        o.motionSmoothing >= 0))
    throw Error("contact thresholds and smoothing must not be negative");
  // Just the bones that carry a sensor in this mode are checked; the other mountings are not used.
  for (int bone : sensorBones(o.mode)) {
    const QuaternionF& q = o.mountings[static_cast<size_t>(bone)];
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (!(n > 1e-6)) throw Error("a sensor mounting rotation has no length");
  }
}

}  // namespace

// Prepares the clip, lays out the timeline, then steps through it at the suit's rate. Truth and
// readings come from the same pose at each sample, and the imperfections are added to the readings
// alone, so the truth stays exact. Drop flags are drawn last and leave the samples in place.
Recording simulate(const Clip& source, const JointMap& map, const Options& options) {
  checkOptions(options);
  // Only the frames the excerpt needs, and the smoothing's reach on either side, are prepared.
  const int skipped = options.skipFirstFrame ? 1 : 0;
  const double fps = source.frameRate;
  if (!(options.clipStart >= 0) || !(options.clipStart < source.duration() - skipped / fps))
    throw Error("the clip starts past its end: \"" + source.source + "\" lasts " +
                std::to_string(source.duration()) + " s");
  // Three sigmas of smoothing and two spare frames: 0.04 s at 60 frames per second gives ceil(7.2)
  // + 2 = 10.
  const int pad = static_cast<int>(std::ceil(3 * options.motionSmoothing * fps)) + 2;
  // A negative length means the rest of the clip; the full duration covers that from any start.
  const double length = options.clipLength < 0 ? source.duration() : options.clipLength;
  // The padding stops at the first usable frame, so a skipped first frame cannot leak in through
  // the smoothing.
  const int first =
      std::max(skipped, skipped + static_cast<int>(std::floor(options.clipStart * fps)) - pad);
  const int last = skipped + static_cast<int>(std::ceil((options.clipStart + length) * fps)) + pad;
  const Clip clip = smoothClip(cutClip(source, first, last), options.motionSmoothing);
  const Rig rig = makeRig(clip, resolveJointMap(map, clip, options.mode));
  const std::vector<int>& bones = sensorBones(options.mode);
  const size_t sensorCount = bones.size();

  TimelineSpec spec;
  spec.postures = options.postures;
  // The margin counts on both sides: at 100 samples per second with a margin of 10, a T pose is
  // held (100 + 20) / 100 = 1.2 s.
  for (Posture p : options.postures)
    spec.holdSeconds.push_back((postureSampleLimit(p) + 2.0 * options.holdMarginSamples) /
                               options.rate);
  spec.transitionSeconds = options.transitionSeconds;
  // Times now count from the first frame of the cut clip. A start of 2 s at 60 frames per second
  // with 10 frames of padding and none skipped gives first = 110, and the start becomes 2 - 110 /
  // 60 = 0.167 s.
  spec.clipStart = options.clipStart - (first - skipped) / fps;
  spec.clipLength = options.clipLength;
  spec.shape = options.shape;
  Recording rec;
  rec.rate = options.rate;
  rec.firstFrameId = options.firstFrameId;
  rec.acceleratorType = options.acceleratorType;
  rec.hipHeight = toSegmentLengths(options.body).hipHeight;
  // A heel below the hip height keeps heelRatio under 1; standStraight divides by 1 - heelRatio.
  if (!(rec.hipHeight > 0) || !(options.body.heelHeight >= 0) ||
      !(options.body.heelHeight < rec.hipHeight))
    throw Error("the body dimensions give no hip height above the heel");
  spec.heelRatio = options.body.heelHeight / rec.hipHeight;
  const Timeline timeline(clip, rig, spec);
  // A sensor's place in this list is its index in samples, dropped and the random streams.
  for (size_t i = 0; i < sensorCount; ++i)
    rec.sensors.push_back({bones[i], options.firstSensorId + static_cast<int>(i)});

  Scene scene;
  if (!(timeline.tPoseHipHeight() > 0))
    throw Error("cannot scale the clip: its T pose has no hip height");
  // A hip height of 90 clip units against a body's 0.9 m gives 0.01 m per unit.
  scene.scale = rec.hipHeight / timeline.tPoseHipHeight();
  scene.hipHeight = rec.hipHeight;
  rec.metresPerClipUnit = scene.scale;
  scene.heading = Quaterniond(Eigen::AngleAxisd(options.headingDeg * kDegree, Vector3d::UnitZ()));
  for (const Quaterniond& q : timeline.tPoseRotations())
    scene.tPoseInverse.push_back(q.conjugate());

  // Whole device frames only: an odd last sample would have no frame to travel in.
  int count = static_cast<int>(std::floor(timeline.duration() * options.rate + 1e-9)) + 1;
  // 3.2 s at 50 samples per second has samples 0 to 160, which is 161, so one more is added. The
  // 1e-9 above keeps a product that rounds just below a whole number from losing its sample.
  count += count % 2;
  const double rate = options.rate;

  for (const TimelinePart& part : timeline.parts()) {
    // A part owns the samples from its start up to but not including its end, so adjoining parts
    // neither overlap nor leave a gap: 1.2 s to 2.0 s at 100 samples per second is first 120,
    // count 80.
    const int first = static_cast<int>(std::ceil(part.start * rate - 1e-9));
    const int next = std::min(count, static_cast<int>(std::ceil(part.end * rate - 1e-9)));
    const Segment::Kind kind = part.kind == TimelinePart::kHold         ? Segment::kHold
                               : part.kind == TimelinePart::kTransition ? Segment::kTransition
                                                                        : Segment::kClip;
    // A part too short to contain a sample time still gets its entry, with count 0.
    rec.segments.push_back({kind, part.posture, first, std::max(0, next - first)});
  }
  // The clip keeps the samples past its nominal end that complete the last device frame.
  rec.segments.back().sampleCount = count - rec.segments.back().firstSample;

  // Imperfections that stay with a sensor for the whole recording.
  const Imperfections& imp = options.imperfections;
  std::vector<Quaterniond> headingError(sensorCount, Quaterniond::Identity());
  std::vector<Vector3d> bias(sensorCount, Vector3d::Zero());
  std::vector<Quaterniond> mounting;
  for (size_t i = 0; i < sensorCount; ++i) {
    RandomStream h(imp.seed, kHeading, i), b(imp.seed, kBias, i);
    // Evenly spread over plus and minus headingOffsetDeg: a draw of 0.75 with 10 degrees gives +5
    // degrees.
    const double angle = (2 * h.uniform() - 1) * imp.headingOffsetDeg * kDegree;
    headingError[i] = Quaterniond(Eigen::AngleAxisd(angle, Vector3d::UnitZ()));
    // Drawn in separate declarators because C++ does not fix the order in which function arguments
    // are evaluated; inside the Vector3d call the axes could swap between compilers.
    const double bx = b.gaussian(), by = b.gaussian(), bz = b.gaussian();
    bias[i] = imp.gyroBias * Vector3d(bx, by, bz);
    mounting.push_back(fromArray(options.mountings[static_cast<size_t>(bones[i])]));
  }

  AccelerationSource accelerations(clip, rig, timeline, bones, options.accelerationSmoothing,
                                   timeline.duration());
  rec.truth.resize(static_cast<size_t>(count));
  rec.samples.resize(static_cast<size_t>(count) * sensorCount);
  Pose pose;
  GlobalPose now, before, after;
  std::vector<Vector3d> acc;
  for (int k = 0; k < count; ++k) {
    const double t = k / rate;
    timeline.poseAt(t, pose);
    forwardKinematics(clip, pose, now);
    timeline.poseAt(t - kRateStep, pose);
    forwardKinematics(clip, pose, before);
    timeline.poseAt(t + kRateStep, pose);
    forwardKinematics(clip, pose, after);

    SampleTruth& truth = rec.truth[static_cast<size_t>(k)];
    truth.time = t;
    for (int bone = 0; bone < kSegmentCount; ++bone) {
      const int j = rig.joint[static_cast<size_t>(bone)];
      BoneTruth& bt = truth.bones[static_cast<size_t>(bone)];
      // A bone the clip lacks is not marked as placed, and writeTruth leaves out its row.
      if (j < 0) continue;
      bt.placed = true;
      const Quaterniond q = scene.boneRotation(now, j);
      const Vector3d p = scene.point(now.positions[static_cast<size_t>(j)]);
      bt.orientation = toArray(q);
      bt.position = toArray(p);
      bt.bvhOrientation = toArray(toBvh(q));
      // Height is the hip height less the depth, then centimetres: a depth of 0.25 m under a hip
      // height of 0.95 m gives y = 70.
      bt.bvhPosition = toArray(Vector3d(100.0 * Vector3d(p.x(), rec.hipHeight - p.z(), p.y())));
    }
    const Vector3d facing = scene.boneRotation(now, rig.joint[kHips]) * Vector3d::UnitY();
    // The T pose faces +y, so the hips' turn of +y shows where the body faces; z is dropped so
    // that leaning does not count.
    truth.forward = toArray(Vector3d(Vector3d(facing.x(), facing.y(), 0).normalized()));
    for (int side = 0; side < 2; ++side) {
      double lowest = 1e300;
      int lowestJoint = -1;
      for (int j : rig.footPoints[static_cast<size_t>(side)]) {
        // Taken from the clip's own frame, where the ground is y = 0, and scaled to metres to
        // compare with contactHeight.
        const double h = now.positions[static_cast<size_t>(j)].y() * scene.scale;
        if (h < lowest) lowest = h, lowestJoint = j;
      }
      if (lowestJoint < 0) continue;
      const size_t lj = static_cast<size_t>(lowestJoint);
      const double speed =
          (after.positions[lj] - before.positions[lj]).norm() * scene.scale / (2 * kRateStep);
      // Both tests are needed: a swinging foot can pass low over the ground, and a raised foot can
      // be still.
      const bool contact = lowest < options.contactHeight && speed < options.contactSpeed;
      (side == 0 ? truth.rightFootContact : truth.leftFootContact) = contact;
    }

    // In free fall a site accelerates at kGravity along +z, which is down here, and the reading
    // below becomes zero.
    accelerations.at(t, acc);
    for (size_t i = 0; i < sensorCount; ++i) {
      const int j = rig.joint[static_cast<size_t>(bones[i])];
      const Quaterniond body = scene.boneRotation(now, j) * mounting[i];
      // The mounting is left out of these two because a constant factor on the right cancels in
      // bodyAfter * bodyBefore.conjugate().
      const Quaterniond bodyBefore = scene.boneRotation(before, j);
      const Quaterniond bodyAfter = scene.boneRotation(after, j);
      // The turn across 1/480 s, in radians per second about world axes. At 360 degrees per second
      // it is 0.75 degrees, far from the 180 where its direction would become ambiguous.
      const Vector3d worldRate =
          rotationVector(bodyAfter * bodyBefore.conjugate()) / (2 * kRateStep);
      // What an accelerometer at rest reads is (0, 0, 1) g; moving, the motion comes off it.
      const Vector3d reading = Vector3d(0, 0, 1) - scene.vector(acc[i]) / kGravity;

      // Each sample and sensor has its own stream, so a value does not depend on earlier draws.
      // Sample 3, sensor 5 gives 3 * 256 + 5 = 773; indices cannot collide because the id check
      // keeps the sensor count below 256.
      RandomStream on(imp.seed, kOrientationNoise, static_cast<std::uint64_t>(k) * 256 + i);
      RandomStream an(imp.seed, kAccelerationNoise, static_cast<std::uint64_t>(k) * 256 + i);
      RandomStream rn(imp.seed, kRateNoise, static_cast<std::uint64_t>(k) * 256 + i);
      Vector3d turn, accNoise, rateNoise;
      for (int c = 0; c < 3; ++c) {
        turn[c] = on.gaussian() * imp.orientationNoiseDeg * kDegree;
        accNoise[c] = an.gaussian() * imp.accelerationNoise;
        rateNoise[c] = rn.gaussian() * imp.angularRateNoise;
      }
      SensorSample& s = rec.samples[static_cast<size_t>(k) * sensorCount + i];
      // The order matters: the heading error on the left turns about the world's vertical, while
      // the noise on the right turns about the sensor's own axes.
      s.orientation = toArray(Quaterniond(headingError[i] * body * fromRotationVector(turn)));
      // The conjugate brings world vectors into sensor axes. It uses the true orientation, so
      // heading error and orientation noise do not spread into the accelerations and rates.
      s.acceleration = toArray(Vector3d(body.conjugate() * reading + accNoise));
      s.angularRate = toArray(Vector3d(body.conjugate() * worldRate + bias[i] + rateNoise));
    }
  }

  const int frames = rec.deviceFrameCount();
  // Filled even when nothing is dropped, because deviceFrame reads an entry for each sensor of an
  // ordinary frame.
  rec.dropped.assign(static_cast<size_t>(frames) * sensorCount, 0);
  if (imp.dropRate > 0)
    for (size_t i = 0; i < sensorCount; ++i) {
      // One stream per sensor, drawn in frame order. uniform() stays below 1, so a rate of 1 drops
      // every ordinary packet; the flush frame is still sent.
      RandomStream d(imp.seed, kDrop, i);
      for (int n = 0; n < frames; ++n)
        rec.dropped[static_cast<size_t>(n) * sensorCount + i] = d.uniform() < imp.dropRate;
    }
  return rec;
}

// Uses the built-in joint map; a clip that needs another map goes through the form above.
Recording simulate(const std::string& bvhPath, const Options& options) {
  return simulate(loadClip(bvhPath), builtinJointMap(), options);
}

}  // namespace suitsim
