/*
 * Runs BVHDataConvert on a rig with a known T pose and checks the Euler channels and positions it
 * puts out. Orientations and segment positions are written into the rig, Convert passes the
 * orientations to the solver and then both to the converter, and the results are read from the
 * rotation and position tables. Most expected values are worked out by hand. One randomised test
 * compares the channels bit for bit with FormerRotationChannels, a plain second computation of the
 * same rules, and with a converter that has no earlier frames.
 */
#include "ck/output/bvh_data_convert.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "ck/base/euler_converter.h"
#include "ck/base/quaternion.h"
#include "ck/input/sensor_binding_table.h"
#include "ck/output/bvh_joint_node.h"
#include "ck/output/position_averager.h"
#include "ck/solving/body_model.h"
#include "ck/solving/kalman_params.h"
#include "ck/solving/kalmansteps.h"
#include "ck/solving/segment_mass_table.h"
#include "support/former_euler_conversion.h"

namespace ck {
namespace {

constexpr float kPi = 3.14159265358979f;

// BVH coordinates (x left, y up, z forward) to the solver's (x left, y forward, z down).
Eigen::Vector3f toSolver(const Eigen::Vector3f& v) { return {v.x(), v.z(), -v.y()}; }

using Quat = std::array<float, 4>;

// Dividing by 360 instead of 180 gives the half angle a quaternion needs: 90 degrees becomes pi/4
// and w is about 0.707. The axis must have unit length, or the result is not a unit quaternion.
Quat axisAngle(const Eigen::Vector3f& axis, float degrees) {
  const float h = degrees * kPi / 360.0f;
  return {std::cos(h), axis.x() * std::sin(h), axis.y() * std::sin(h), axis.z() * std::sin(h)};
}

// The left factor is the outer rotation: SetLocal passes the parent's global rotation as a and the
// child's local one as b.
Quat mul(const Quat& a, const Quat& b) {
  Quat out;
  toWxyz(multiply(fromWxyz(a.data()), fromWxyz(b.data())), out.data());
  return out;
}

const Eigen::Vector3f kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// The axis of each channel of a rotation order: 0 X Z Y, 1 Y X Z, 2 X Y Z, 3 Y Z X, 4 Z X Y, 5 Z Y
// X.
const int kOrderAxes[6][3] = {{0, 2, 1}, {1, 0, 2}, {0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};

// R1 R2 R3 as a quaternion, about the axes of the order, in BVH coordinates.
Quat fromEuler(const float angles[3], int order) {
  // Each angle belongs to a channel, not to a fixed axis. In order 1 the angles {10, -20, 30} mean
  // 10 about y, then -20 about x, then 30 about z, multiplied from left to right. The order must
  // be 0 to 5, since the axis table has six rows.
  Quat q = {1, 0, 0, 0};
  for (int k = 0; k < 3; ++k) q = mul(q, axisAngle(kAxes[kOrderAxes[order][k]], angles[k]));
  return q;
}

// The same rotation written in the solver frame.
Quat toSolverQuat(const Quat& bvh) {
  // The change of axes is itself a proper rotation (determinant +1), so the vector part maps like
  // any other vector and w keeps its sign.
  const Eigen::Vector3f v = toSolver({bvh[1], bvh[2], bvh[3]});
  return {bvh[0], v.x(), v.y(), v.z()};
}

// A converter over a body model whose sensor directions are the bones' own BVH directions, so
// that identity orientations stand in the T pose.
class ConverterRig {
 public:
  ConverterRig() {
    model_.Initialize();
    for (int bone = 0; bone < kBoneCount; ++bone) {
      // Pointing down is the default for every bone, and the range checks below replace it for the
      // feet, arms and fingers. Since x runs to the left, the right arm and fingers point to -x
      // and the left ones to +x.
      Eigen::Vector3f along{0, -1, 0}, side{1, 0, 0};
      if (bone == kRightFoot || bone == kLeftFoot) along = normalized(Eigen::Vector3f{0, -1, 10});
      if (bone >= 7 && bone <= 10) along = {-1, 0, 0}, side = {0, 0, -1};
      if (bone >= 11 && bone <= 14) along = {1, 0, 0}, side = {0, 0, -1};
      if (bone >= 25 && bone <= 48) along = {-1, 0, 0}, side = {0, 0, 1};
      if (bone >= 56 && bone <= 79) along = {1, 0, 0}, side = {0, 0, 1};
      model_.SetBoneDirections(bone, toSolver(along), toSolver(side));
    }
    solver_.SetBodyModel(&model_);
    solver_.SetSensorTables(nullptr, &binding_);
    solver_.Initialize();
    solver_.SetKalmanParams(defaultKalmanParams());
    solver_.SetSegmentMassTable(&masses_);
    solver_.SetBodyDimensions(defaultBodyDimensions());

    // The offsets are computed from the same default dimensions that Link gives the converter, and
    // they stay in offsets_, which the converter reads through its links.
    const SegmentLengths lengths = toSegmentLengths(defaultBodyDimensions());
    skeleton_ = BuildBvhSkeleton();
    BvhOffsetInputs inputs;
    inputs.lengths = &lengths;
    UpdateBvhJointOffsets(inputs, skeleton_.get(), offsets_.data());

    Link(converter);
    // Value-initialised quaternions are all zero, which is not a rotation, so each is set to the
    // identity before the first frame.
    for (auto& q : quats) q = {1, 0, 0, 0};
    for (auto& s : segments) s.fill(0);
  }

  // Gives a converter the addresses of the rig's own members, so it may be used only while the rig
  // lives, and a later change to a switch or binding reaches it without a new link. Several
  // converters can be linked to one rig and then see the same inputs.
  void Link(BVHDataConvert& c) {
    ConverterLinks links;
    links.solver = &solver_;
    links.bodyModel = &model_;
    links.binding = &binding_;
    links.fingerAntiJoint = &fingerAntiJoint_;
    links.fingerGameMode = &fingerGameMode_;
    links.boneOffsets = offsets_.data();
    c.Link(links);
    c.SetBodyDimensions(defaultBodyDimensions());
    c.SetWithDisplacement(1);
  }

  void Convert() {
    // The solver takes the orientations as a stored frame's input: the arms follow them.
    CalculatedFrame input;
    input.quaternions = reinterpret_cast<float(*)[4]>(quats.data());
    input.accelerations = still_;
    input.angularRates = still_;
    // Has to come before ConvertFrame, because otherwise the arms would follow the orientations of
    // the frame before.
    solver_.RestoreFrameState(&input);
    converter.ConvertFrame(reinterpret_cast<const double(*)[6]>(segments.data()),
                           reinterpret_cast<const float(*)[4]>(quats.data()));
  }
  Eigen::Vector3f Rotation(int bone) const {
    const float* r = converter.RotationTable()[bone];
    return {r[0], r[1], r[2]};
  }
  Eigen::Vector3f Position(int bone) const {
    const float* p = converter.PositionTable()[bone];
    return {p[0], p[1], p[2]};
  }
  // Gives a bone the local rotation (BVH frame, order 1 angles) relative to its parent's global.
  void SetLocal(int bone, int parent, const Eigen::Vector3f& angles) {
    // Reads the parent's global rotation as it stands now, so a chain must be set from the parent
    // outwards. Bones further down are not updated: a child left at the identity ends up with a
    // local rotation that undoes its parent's.
    const float a[3] = {angles.x(), angles.y(), angles.z()};
    quats[static_cast<std::size_t>(bone)] =
        mul(quats[static_cast<std::size_t>(parent)], toSolverQuat(fromEuler(a, 1)));
  }

  BodyModel model_;
  SensorBindingTable binding_;
  SegmentMassTable masses_;
  Kalmansteps solver_;
  float still_[kBoneCount][3] = {};
  std::atomic<std::uint8_t> fingerAntiJoint_{1};
  std::atomic<int> fingerGameMode_{0};
  std::unique_ptr<BvhJointNode> skeleton_;
  std::array<Eigen::Vector3f, kBoneCount> offsets_ = zeroVectors<kBoneCount>();
  BVHDataConvert converter;
  std::array<Quat, kBoneCount> quats{};
  // The first three numbers of a row are a position in metres in the solver frame. The last three
  // stay zero in these tests.
  std::array<std::array<double, 6>, kBoneCount> segments{};
};

// Compares plain numbers without wrapping, so -130 and 230 degrees do not match.
void expectAngles(const Eigen::Vector3f& actual, float a, float b, float c,
                  float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x(), a, tolerance);
  EXPECT_NEAR(actual.y(), b, tolerance);
  EXPECT_NEAR(actual.z(), c, tolerance);
}

TEST(QuatToEulerDegrees, RecoversTheChannelAnglesOfEveryOrder) {
  // The middle angles stay between -90 and 90, where the three angles of a rotation are unique and
  // can be expected back unchanged.
  const float cases[][3] = {{30, 0, 0},    {0, 30, 0},      {0, 0, 30},
                            {10, -20, 30}, {-120, 45, 170}, {75, -80, -15}};
  for (int order = 0; order < 6; ++order) {
    for (const auto& angles : cases) {
      const Quat q = fromEuler(angles, order);
      float out[3];
      EulerConverter::QuatToEulerDegrees(q.data(), order, out);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], angles[k], 1e-3) << "order " << order;
      // The converter of Euler orders agrees on the matrix of these angles.
      double m[3];
      EulerConverter euler;
      EulerConverter::Matrix matrix;
      euler.EulerToMatrix(matrix, angles[0] * kPi / 180, angles[1] * kPi / 180,
                          angles[2] * kPi / 180, order);
      euler.MatrixToEuler(m, matrix, order);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(m[k] * 180 / kPi, angles[k], 1e-3);
    }
  }
  float out[3] = {1, 1, 1};
  // A turn about y lands in whichever channel the order gives to y: the first in order 1 (Y X Z),
  // the third in order 0 (X Z Y). Order 6 is none of the six and is expected to give zero.
  const Quat q = axisAngle({0, 1, 0}, 30);
  EulerConverter::QuatToEulerDegrees(q.data(), 1, out);
  EXPECT_NEAR(out[0], 30, 1e-4);
  EulerConverter::QuatToEulerDegrees(q.data(), 0, out);
  EXPECT_NEAR(out[2], 30, 1e-4);
  EulerConverter::QuatToEulerDegrees(q.data(), 6, out);
  EXPECT_EQ(out[0], 0.0f);
}

TEST(QuatToEulerDegrees, AMiddleAngleBeyondNinetyComesBackInRange) {
  const float angles[3] = {10, 120, 20};
  const Quat q = fromEuler(angles, 1);
  float out[3];
  EulerConverter::QuatToEulerDegrees(q.data(), 1, out);
  // The same rotation can be written with the middle angle mirrored about 90 and the outer two
  // turned by 180, so {10, 120, 20} may come back as {-170, 60, -160}.
  EXPECT_LE(std::fabs(out[1]), 90.0f);
  const Quat back = fromEuler(out, 1);
  // The dot product of two unit quaternions is 1 or -1 when they are the same rotation, because q
  // and -q are equivalent, hence the absolute value.
  const float d = std::fabs(back[0] * q[0] + back[1] * q[1] + back[2] * q[2] + back[3] * q[3]);
  EXPECT_NEAR(d, 1.0f, 1e-4);
}

TEST(BlendByBendAngle, WeightsFollowTheAngleBetween) {
  const Eigen::Vector3f p{0, 0, 1};
  // Tilts the second vector away from p in the x-z plane. As p has no x part, x of the result
  // shows the second vector's weight alone, while z mixes both weights: 0.9 and 0.1 at 20 degrees,
  // with the second rising to 0.6 at 80.
  auto blend = [&](float degrees) {
    const float r = degrees * kPi / 180;
    return BlendByBendAngle(p, {std::sin(r), 0, std::cos(r)});
  };
  EXPECT_NEAR(blend(20).z(), 0.9f + 0.1f * std::cos(20 * kPi / 180), 1e-5);
  EXPECT_NEAR(blend(80).x(), 0.6f * std::sin(80 * kPi / 180), 1e-5);
  // Half-way: (15 x 0.4 + 15 x 0.9) / 30 and (15 x 0.6 + 15 x 0.1) / 30.
  EXPECT_NEAR(blend(55).x(), 0.35f * std::sin(55 * kPi / 180), 1e-4);
  EXPECT_NEAR(blend(55).z(), 0.65f + 0.35f * std::cos(55 * kPi / 180), 1e-4);
}

// The rotation channels computed as the converter first computed them from its local rotations:
// every finger bone through its working order and back, the relaxed pose converted bone by bone.
class FormerRotationChannels {
 public:
  // Holds the binding table by reference, so the table must outlive this object. The order, mode
  // and switches are copied and fixed for one frame.
  FormerRotationChannels(const SensorBindingTable& binding, int order, int mode, bool gameMode,
                         bool antiJoint)
      : binding_(binding), order_(order), mode_(mode), gameMode_(gameMode), antiJoint_(antiJoint) {}

  void Compute(const float (*local)[4]) {
    for (int bone = 0; bone < kBoneCount; ++bone)
      EulerConverter::QuatToEulerDegrees(local[bone], order_, r_[bone]);
    // The finger rules need the converted angles of all bones, and the relaxed pose must come
    // last: it writes over the copied fingers and over what a mode has cleared, which is why
    // unbound fingers still relax in mode 3.
    FingerRules();
    auto clear = [&](int first, int last) {
      for (int bone = first; bone <= last; ++bone) r_[bone][0] = r_[bone][1] = r_[bone][2] = 0;
    };
    // Modes 0 and 1 clear bones 1 to 6, and mode 3 clears everything from 7 up. Mode 2 clears
    // nothing, and bone 0 keeps its rotation in every mode.
    if (mode_ == 0 || mode_ == 1) clear(1, 6);
    if (mode_ == 3) clear(7, kBoneCount - 1);
    DefaultPose();
  }
  const float* Angles(int bone) const { return r_[bone]; }

 private:
  bool Bound(int bone) const { return binding_.HasSensor(bone); }
  // The left hand's numbers are the right hand's plus 31, so thumb bones 25 to 28 become 56 to 59.
  // Bones 49 to 55 lie between the hands and count as neither thumb nor finger.
  static bool Thumb(int bone) { return (bone >= 25 && bone <= 28) || (bone >= 56 && bone <= 59); }
  static bool Finger(int bone) {
    return ((bone >= 25 && bone <= 48) || (bone >= 56 && bone <= 79)) && !Thumb(bone);
  }
  static void Set(float* r, float a, float b, float c) {
    r[0] = a;
    r[1] = b;
    r[2] = c;
  }

  void FingerRules() {
    // The rules work on single channels, so each bone is first put into an order that separates
    // its movements. In order 3 a thumb has y, z, x in channels 0, 1, 2. In order 1 a finger has y
    // (spread), x and z (curl).
    for (int bone = 25; bone <= 79; ++bone) {
      if (Thumb(bone)) testsupport::formerConvertEulerOrder(r_[bone], order_, 3);
      if (Finger(bone)) testsupport::formerConvertEulerOrder(r_[bone], order_, 1);
    }
    for (int inHand : {29, 34, 39, 44, 60, 65, 70, 75}) Set(r_[inHand], 0, 0, 0);
    for (int shift : {0, 31}) {
      float* t1 = r_[25 + shift];
      float* t2 = r_[26 + shift];
      float* t3 = r_[27 + shift];
      // The first segment must take its third before the second is cut to two thirds. A bend of 30
      // becomes 10 and 20; in the opposite order the first would get only 6.67.
      t1[0] += t2[0] / 3;
      t2[0] = 2 * t2[0] / 3;
      const float half = t2[1] * 0.5f;
      t1[1] += half;
      t2[1] = half;
      t3[1] = 0;
      t1[2] = t2[2] = t3[2] = 0;
      // A bound third segment keeps its own channel 0. An unbound one follows the second's already
      // reduced bend: 0.75 x 20 = 15.
      if (!Bound(27 + shift)) Set(t3, 0.75f * t2[0], 0, 0);
    }
    // Here p, s and n are the first, second and third segments of one finger. When neither p nor s
    // is bound no branch applies, and the finger is left to the copying or the relaxed pose below.
    for (int second : {31, 36, 41, 46, 62, 67, 72, 77}) {
      float* p = r_[second - 1];
      float* s = r_[second];
      float* n = r_[second + 1];
      if (Bound(second - 1) && Bound(second)) {
        // The second segment keeps only its curl. The third gets half of it, whatever its own
        // rotation was.
        s[0] = s[1] = 0;
        Set(n, 0, 0, 0.5f * s[2]);
      } else if (Bound(second - 1)) {
        const float curl = p[2];
        Set(s, 0, 0, 2 * curl);
        Set(n, 0, 0, curl);
      } else if (Bound(second)) {
        float z = p[2];
        // A curl past 90 degrees the wrong way is read as a turn the long way round before it is
        // halved. On the right hand -100 becomes 260, and each segment gets 130.
        if (antiJoint_ && second < 56 && z < -90) z += 360;
        if (antiJoint_ && second > 56 && z > 90) z -= 360;
        Set(p, p[0], 0, 0.5f * z);
        Set(s, 0, 0, 0.5f * z);
        Set(n, 0, 0, 0.5f * z);
      }
    }
    for (int shift : {0, 31}) {
      // Must go upwards: a finger without sensors on its first two segments copies the finger five
      // bones below, which may itself have just been copied, so one bound finger can supply those
      // after it. All three segments are replaced.
      for (int first : {35, 40, 45}) {
        const int bone = first + shift;
        if (Bound(bone) || Bound(bone + 1)) continue;
        for (int k = 0; k < 3; ++k) std::memcpy(r_[bone + k], r_[bone - 5 + k], sizeof r_[0]);
      }
    }
    // Comes after the copying, so that each finger gets its own spread and not that of the finger
    // it copied. Only channel 2, the curl, survives. Fingers starting at 35 and 66 have no entry
    // and get a spread of 0.
    if (gameMode_) {
      const std::pair<int, float> spreads[] = {{30, 15},  {40, -15}, {45, -25},
                                               {61, -15}, {71, 15},  {76, 25}};
      for (int shift : {0, 31}) {
        for (int first : {30, 35, 40, 45}) {
          for (int k = 0; k < 4; ++k) {
            const int bone = first + shift + k;
            r_[bone][0] = 0;
            for (const auto& spread : spreads) {
              if (spread.first == bone) r_[bone][0] = spread.second;
            }
            r_[bone][1] = 0;
          }
        }
      }
    }
    // Every thumb and finger bone goes back to the output order, even where no rule changed it, so
    // any rounding in the round trip is part of the result being compared.
    for (int bone = 25; bone <= 79; ++bone) {
      if (Thumb(bone)) testsupport::formerConvertEulerOrder(r_[bone], 3, order_);
      if (Finger(bone)) testsupport::formerConvertEulerOrder(r_[bone], 1, order_);
    }
  }

  void DefaultPose() {
    // One row for each of bones 25 to 48, with angles in order 1. Only the right hand is stored.
    static const float kPose[24][3] = {
        {21.86f, 0, 30}, {-10, 0, 0}, {-10, 0, 0},     {0, 0, 0},   {0, 0, 0},  {2.55f, 0, 20},
        {0, 0, 24},      {0, 0, 20},  {0, 0, 0},       {0, 0, 0},   {0, 0, 20}, {0, 0, 24},
        {0, 0, 20},      {0, 0, 0},   {0, 0, 0},       {-3, 0, 20}, {0, 0, 24}, {0, 0, 20},
        {0, 0, 0},       {0, 0, 0},   {-8.83f, 0, 20}, {0, 0, 24},  {0, 0, 20}, {0, 0, 0}};
    auto pose = [&](int bone) {
      const bool left = bone >= 56;
      // A left bone uses the row of its right partner with the first and third angles negated, the
      // mirror image across the body's middle plane. Bone 71 reads the row of bone 40, {-3, 0,
      // 20}, and becomes {3, 0, -20}.
      const float* e = kPose[(left ? bone - 31 : bone) - 25];
      float angles[3] = {left ? -e[0] : e[0], e[1], left ? -e[2] : e[2]};
      testsupport::formerConvertEulerOrder(angles, 1, order_);
      std::memcpy(r_[bone], angles, sizeof angles);
    };
    for (int shift : {0, 31}) {
      // The thumb relaxes only if neither its second nor its third segment is bound; a sensor on
      // the first is not considered.
      if (!Bound(26 + shift) && !Bound(27 + shift)) {
        for (int bone = 25; bone <= 27; ++bone) pose(bone + shift);
      }
      // A sensor anywhere on the index finger keeps the hand's other fingers out of the relaxed
      // pose too, so what they copied from their neighbours stands.
      if (Bound(30 + shift) || Bound(31 + shift) || Bound(32 + shift)) continue;
      for (int bone = 30; bone <= 32; ++bone) pose(bone + shift);
      for (int first : {35, 40, 45}) {
        if (Bound(first + 1 + shift)) continue;
        for (int k = 0; k < 3; ++k) pose(first + k + shift);
      }
    }
  }

  const SensorBindingTable& binding_;
  int order_;
  int mode_;
  bool gameMode_;
  bool antiJoint_;
  float r_[kBoneCount][3] = {};
};

TEST(BVHDataConvert, RotationsKeepTheirBitsOverBindingsOrdersModesAndFrames) {
  ConverterRig rig;
  // A fixed seed repeats the same sequence of frames on each run, so a reported frame number can
  // be reproduced.
  std::mt19937 rng(1217);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> pick(0, 99);
  auto randomQuat = [&]() {
    Quat q = {unit(rng), unit(rng), unit(rng), unit(rng)};
    const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (float& c : q) c /= n;
    return q;
  };
  int order = 1, mode = 2;
  double face = 0;
  int mismatches = 0;
  auto compare = [&](const char* what, int frame, int bone, const float* now, const float* was,
                     int count) {
    // Compares bits, not values: even 0 against -0 is a mismatch, which a comparison with == would
    // let through.
    if (std::memcmp(now, was, sizeof(float) * static_cast<std::size_t>(count)) == 0) return;
    ADD_FAILURE() << what << ": frame " << frame << " bone " << bone << " order " << order
                  << " mode " << mode << ": " << now[0] << ", " << now[1] << ", " << now[2]
                  << " against " << was[0] << ", " << was[1] << ", " << was[2];
    ++mismatches;
  };
  for (int frame = 0; frame < 240 && mismatches < 5; ++frame) {
    // Every few frames a new binding of the finger bones, order and switches; in between the
    // bones move, partly stand still (repeated inputs) or all return to the identity.
    if (frame % 6 == 0) {
      rig.binding_.Clear();
      // The density is drawn anew for each binding, so the hands range from no sensors at all to
      // nearly all bones bound.
      const int density = pick(rng);
      for (int bone = 25; bone <= 79; ++bone) {
        if (pick(rng) < density) rig.binding_.Bind(bone, bone);
      }
      // Both conditions meet at frames 42, 90, 138, 186 and 234, since each of these is also a
      // multiple of six.
      order = frame % 48 == 42 ? 6 : pick(rng) % 6;  // now and then an unknown order
      mode = pick(rng) % 4;
      rig.converter.SetRotationOrder(order);
      rig.converter.SetCombinationMode(mode);
      rig.fingerGameMode_ = pick(rng) < 30 ? 1 : 0;
      rig.fingerAntiJoint_ = pick(rng) < 70 ? 1 : 0;
    }
    // Now and then the output turns or a bone's model directions change under unchanged inputs.
    const int change = pick(rng);
    if (change < 10) {
      face = unit(rng) * 3;
      rig.converter.SetFaceRotation(face);
    } else if (change < 20) {
      // Turning both axes by the same rotation keeps them perpendicular, as a pair of bone
      // directions must be.
      const Eigen::Quaternionf t = fromWxyz(randomQuat().data());
      for (int bone = 25; bone < kBoneCount; ++bone) {
        rig.model_.SetBoneDirections(bone, rotate(t, {1, 0, 0}), rotate(t, {0, 1, 0}));
      }
    }
    // The value 100 matches none of the motion cases, so after a change of facing or directions
    // the quaternions stay exactly as they were. A result wrongly kept from the last frame then
    // shows. Otherwise below 60 moves all bones, below 80 every third, and from 95 all return to
    // the identity.
    const int motion = change < 20 ? 100 : pick(rng);
    for (int bone = 0; bone < kBoneCount; ++bone) {
      const bool moves = motion < 60 || (motion < 80 && bone % 3 == 0);
      if (moves) rig.quats[static_cast<std::size_t>(bone)] = randomQuat();
    }
    if (motion >= 95 && motion < 100) {
      for (auto& q : rig.quats) q = {1, 0, 0, 0};
    }
    rig.Convert();
    FormerRotationChannels former(rig.binding_, order, mode, rig.fingerGameMode_ != 0,
                                  rig.fingerAntiJoint_ != 0);
    // Starts from the converter's own local rotations, so a mismatch here lies in the channel
    // rules alone. The local rotations themselves are checked against the fresh converter below.
    former.Compute(rig.converter.LocalRotations());
    // A converter without a history computes the same frame: what it kept from earlier frames
    // never shows.
    BVHDataConvert fresh;
    rig.Link(fresh);
    // Order, mode and facing are held by each converter and have to be repeated. The finger
    // switches and bindings arrive through the links, and the shared solver already holds this
    // frame's orientations from Convert.
    fresh.SetRotationOrder(order);
    fresh.SetCombinationMode(mode);
    fresh.SetFaceRotation(face);
    fresh.ConvertFrame(reinterpret_cast<const double(*)[6]>(rig.segments.data()),
                       reinterpret_cast<const float(*)[4]>(rig.quats.data()));
    const BVHDataConvert& c = rig.converter;
    for (int bone = 0; bone < kBoneCount; ++bone) {
      compare("channels", frame, bone, c.RotationTable()[bone], former.Angles(bone), 3);
      compare("fresh channels", frame, bone, c.RotationTable()[bone], fresh.RotationTable()[bone],
              3);
      compare("global", frame, bone, c.GlobalRotations()[bone], fresh.GlobalRotations()[bone], 4);
      compare("local", frame, bone, c.LocalRotations()[bone], fresh.LocalRotations()[bone], 4);
    }
  }
}

TEST(BVHDataConvert, TheStandingBodyHasNoRotationsButRelaxedFingers) {
  ConverterRig rig;
  rig.Convert();
  for (int bone = 0; bone <= 20; ++bone) expectAngles(rig.Rotation(bone), 0, 0, 0);
  for (int bone : {29, 34, 39, 44, 60, 75}) expectAngles(rig.Rotation(bone), 0, 0, 0);
  expectAngles(rig.Rotation(25), 21.86f, 0, 30);
  expectAngles(rig.Rotation(31), 0, 0, 24);
  expectAngles(rig.Rotation(45), -8.83f, 0, 20);
  expectAngles(rig.Rotation(56), -21.86f, 0, -30);
  expectAngles(rig.Rotation(71), 3, 0, -20);
  // In order 0 the defaults are re-expressed: a pure z curl moves to the second channel.
  rig.converter.SetRotationOrder(0);
  rig.Convert();
  expectAngles(rig.Rotation(31), 0, 24, 0);
}

TEST(BVHDataConvert, LocalRotationsAreRelativeToTheParentBone) {
  ConverterRig rig;
  rig.SetLocal(kRightArm, kRightShoulder, {0, 0, 90});
  rig.SetLocal(kRightForeArm, kRightArm, {40, 0, 0});
  // A zero local rotation gives the hand the forearm's global one. Left at the identity, the hand
  // would show a turn undoing the whole arm.
  rig.SetLocal(kRightHand, kRightForeArm, {0, 0, 0});
  rig.SetLocal(kSpine2, kHips, {0, 20, 0});
  rig.Convert();
  expectAngles(rig.Rotation(kRightArm), 0, 0, 90, 1e-2f);
  expectAngles(rig.Rotation(kRightForeArm), 40, 0, 0, 1e-2f);
  expectAngles(rig.Rotation(kRightHand), 0, 0, 0, 1e-2f);
  // Spine3 follows Spine2 at 95 percent, so Spine2's own channel is what is left over.
  EXPECT_GT(rig.Rotation(kSpine1).y(), 0.0f);
  EXPECT_NEAR(rig.Rotation(kHips).y(), 0.0f, 1e-3);
}

TEST(BVHDataConvert, CombinationModesClearTheUnsensedLimbs) {
  ConverterRig rig;
  rig.SetLocal(kRightUpLeg, kHips, {0, 30, 0});
  rig.SetLocal(kRightArm, kRightShoulder, {0, 0, 45});
  rig.converter.SetCombinationMode(3);
  rig.Convert();
  expectAngles(rig.Rotation(kRightUpLeg), 0, 30, 0, 1e-2f);
  expectAngles(rig.Rotation(kRightArm), 0, 0, 0);
  expectAngles(rig.Rotation(31), 0, 0, 24);  // unbound fingers still relax
  // The inputs are unchanged, so the arm's 45 degrees coming back shows that a mode clears the
  // output channels and not the rotations behind them.
  rig.converter.SetCombinationMode(1);
  rig.Convert();
  expectAngles(rig.Rotation(kRightUpLeg), 0, 0, 0);
  expectAngles(rig.Rotation(kRightArm), 0, 0, 45, 1e-2f);
  // Without a solve the positions are the T-pose offsets.
  EXPECT_EQ(rig.Position(kHips).y(), rig.offsets_[kHips].y());
  EXPECT_EQ(rig.Position(kLeftForeArm).x(), rig.offsets_[kLeftForeArm].x());
}

TEST(BVHDataConvert, FingerCurlIsSpreadOverTheSegments) {
  ConverterRig rig;
  // Index: both first segments bound; its second segment's spread goes, half the curl moves on.
  rig.binding_.Bind(30, 1);
  rig.binding_.Bind(31, 2);
  rig.SetLocal(29, kRightHand, {0, 0, 0});
  rig.SetLocal(30, 29, {5, 0, 30});
  rig.SetLocal(31, 30, {0, 10, 40});
  rig.SetLocal(32, 31, {0, 0, 0});
  // Ring: first segment bound only; its curl doubles into the second and carries to the third.
  rig.binding_.Bind(40, 3);
  rig.SetLocal(39, kRightHand, {0, 0, 0});
  rig.SetLocal(40, 39, {0, 0, 10});
  // Left index: second segment bound only; the first's curl is spread, read the long way round.
  rig.binding_.Bind(62, 4);
  rig.SetLocal(60, kLeftHand, {0, 0, 0});
  rig.SetLocal(61, 60, {0, 0, 100});
  rig.Convert();
  // The second segment loses its 10 degrees in the middle channel and keeps the curl of 40, half
  // of which becomes the third's 20. The first segment keeps its own angles.
  expectAngles(rig.Rotation(31), 0, 0, 40, 1e-2f);
  expectAngles(rig.Rotation(32), 0, 0, 20, 1e-2f);
  expectAngles(rig.Rotation(30), 5, 0, 30, 1e-2f);
  // The middle finger has no sensor on its first two segments: it copies the index.
  expectAngles(rig.Rotation(36), 0, 0, 40, 1e-2f);
  expectAngles(rig.Rotation(41), 0, 0, 20, 1e-2f);
  expectAngles(rig.Rotation(42), 0, 0, 10, 1e-2f);
  // On the left hand 100 is above 90, so it is read as 100 - 360 = -260, and each segment gets
  // half, -130.
  expectAngles(rig.Rotation(61), 0, 0, -130, 1e-2f);
  expectAngles(rig.Rotation(62), 0, 0, -130, 1e-2f);

  rig.fingerAntiJoint_ = 0;
  rig.Convert();
  // Without the correction the 100 degrees are halved as they are.
  expectAngles(rig.Rotation(62), 0, 0, 50, 1e-2f);
}

TEST(BVHDataConvert, GameModeKeepsTheCurlAndSetsTheSpread) {
  ConverterRig rig;
  for (int bone : {30, 31, 32}) rig.binding_.Bind(bone, bone);
  rig.SetLocal(29, kRightHand, {0, 0, 0});
  rig.SetLocal(30, 29, {7, 0, 35});
  rig.fingerGameMode_ = 1;
  rig.Convert();
  // The spread of 7 gives way to the fixed 15 of bone 30, while the curl of 35 passes through.
  expectAngles(rig.Rotation(30), 15, 0, 35, 1e-2f);
}

TEST(BVHDataConvert, TheThumbSharesItsBendBetweenSegments) {
  ConverterRig rig;
  // This one sensor is enough to keep the thumb out of the relaxed pose, which would otherwise
  // replace the shared bend.
  rig.binding_.Bind(26, 1);
  rig.SetLocal(25, kRightHand, {0, 0, 0});
  rig.SetLocal(26, 25, {30, 0, 0});  // order 1 Y = order 3 Y for a pure turn about y
  rig.SetLocal(27, 26, {0, 0, 0});
  rig.Convert();
  expectAngles(rig.Rotation(25), 10, 0, 0, 1e-2f);
  expectAngles(rig.Rotation(26), 20, 0, 0, 1e-2f);
  expectAngles(rig.Rotation(27), 15, 0, 0, 1e-2f);  // unbound: three quarters of the second
}

TEST(BVHDataConvert, RootFollowsTheHipsWithFaceRotationAndOrigin) {
  ConverterRig rig;
  const float hip = rig.solver_.Lengths().hipHeight;
  // In centimetres, 0.5 to the left gives x = 50 and 1.0 forward gives z = 100. Solver z points
  // down, so 0.1 is taken off the hip height.
  rig.segments[0] = {0.5, 1.0, 0.1, 0, 0, 0};
  rig.Convert();
  EXPECT_NEAR(rig.Position(kHips).x(), 50.0f, 1e-3);
  EXPECT_NEAR(rig.Position(kHips).y(), (hip - 0.1f) * 100, 1e-3);
  EXPECT_NEAR(rig.Position(kHips).z(), 100.0f, 1e-3);
  EXPECT_NEAR(rig.converter.GetBonePosition(kHips).z(), 100.0f, 1e-3);

  // A quarter turn: the first frame keeps the unrotated position, later motion turns with it.
  rig.converter.SetFaceRotation(kPi / 2);
  rig.Convert();
  EXPECT_NEAR(rig.Position(kHips).x(), 50.0f, 1e-3);
  EXPECT_NEAR(rig.Position(kHips).z(), 100.0f, 1e-3);
  rig.segments[0][1] = 2.0;  // one metre forward
  rig.Convert();
  const Eigen::Vector3f moved = rig.Position(kHips) - Eigen::Vector3f{50, 0, 100};
  // With the sum and x both at 100, nothing is left on z: the metre forward has turned wholly onto
  // x. The absolute values leave the direction of the turn open.
  EXPECT_NEAR(std::fabs(moved.x()) + std::fabs(moved.z()), 100.0f, 1e-2);
  EXPECT_NEAR(std::fabs(moved.x()), 100.0f, 1e-2);

  rig.converter.EnableSpinWithOrigin(1);
  rig.converter.SetFaceRotation(0);
  // The adjustment is given in centimetres and added to the unturned position: 50 + 10 = 60 and
  // 200 + 30 = 230. GetAdjustPosition returns it in metres, so 20 reads as 0.2.
  rig.converter.SetAdjustPosition(10, 20, 30);
  rig.Convert();
  EXPECT_NEAR(rig.Position(kHips).x(), 60.0f, 1e-3);
  EXPECT_NEAR(rig.Position(kHips).z(), 230.0f, 1e-3);
  EXPECT_NEAR(rig.converter.GetAdjustPosition().y(), 0.2f, 1e-6);
}

TEST(BVHDataConvert, WithoutDisplacementTheRootSitsTwoCentimetresLower) {
  ConverterRig rig;
  rig.Convert();
  const float with = rig.Position(kHips).y();
  // The rig links its converter with displacement on, so the frame converted above serves as the
  // reference height.
  rig.converter.SetWithDisplacement(0);
  rig.Convert();
  EXPECT_NEAR(rig.Position(kHips).y(), with - 2.0f, 1e-3);
}

TEST(BVHDataConvert, MovingModeAdvancesAgainstTheLean) {
  ConverterRig rig;
  rig.converter.EnableMoving(1);
  rig.Convert();
  const Eigen::Vector3f upright = rig.Position(kHips);
  // Spine2 leaning forward by 30 degrees: its horizontal component 0.5 passes the 0.25 threshold.
  rig.quats[kSpine2] = toSolverQuat(axisAngle({1, 0, 0}, 30));
  rig.Convert();
  rig.Convert();
  // Each leaning frame moves the root by one step, in centimetres, times the horizontal component
  // sin(30) = 0.5. Two frames are converted, hence the factor 2 in the expected distance.
  const float step = 2.0f * rig.solver_.GetKalmanParams()->framePeriod * 100.0f;
  const Eigen::Vector3f leaning = rig.Position(kHips);
  EXPECT_NEAR(upright.x(), leaning.x(), 1e-3);
  EXPECT_NEAR(std::fabs(leaning.z() - upright.z()), 2 * step * 0.5f, 1e-2);
  // Switching the mode again clears the distance moved.
  rig.converter.EnableMoving(1);
  // Upright again, the body adds no new step, so the root is back at its start only if the
  // distance already moved was cleared.
  rig.quats[kSpine2] = {1, 0, 0, 0};
  rig.Convert();
  EXPECT_NEAR(rig.Position(kHips).z(), upright.z(), 1e-3);
}

TEST(BVHDataConvert, ToOutputPositionMapsSolverPoints) {
  ConverterRig rig;
  // The second argument is the height from which the downward z is taken: 1.0 - 0.3 = 0.7. Forward
  // y becomes z, and the result stays in metres.
  const Eigen::Vector3f p = rig.converter.ToOutputPosition({0.1f, 0.2f, 0.3f}, 1.0f);
  EXPECT_NEAR(p.x(), 0.1f, 1e-6);
  EXPECT_NEAR(p.y(), 0.7f, 1e-6);
  EXPECT_NEAR(p.z(), 0.2f, 1e-6);
}

TEST(BVHDataConvert, AnUnreachableAnkleGivesTheLegsBackToTheirSensors) {
  ConverterRig rig;
  rig.converter.SetWithDisplacement(0);
  // Only the foot's row moves while the hips stay at zero, so the leg would have to span the full
  // five metres.
  rig.segments[kRightFoot] = {0, 0, 5.0, 0, 0, 0};  // five metres below the hips
  rig.Convert();
  EXPECT_FALSE(rig.converter.LegSolutionValid(true));
  rig.converter.SetWithDisplacement(1);
  EXPECT_FALSE(rig.converter.LegSolutionValid(false));
}

TEST(PositionAverager, AveragesTheUpperBodyOverThreeFrames) {
  PositionAverager averager;
  float rows[PositionAverager::kRows][3] = {};
  auto frame = [&](float v) {
    // Average writes its result back into the rows, so each frame fills them afresh before
    // pushing.
    for (auto& row : rows) row[0] = row[1] = row[2] = v;
    averager.Push(rows);
    averager.Average(rows);
  };
  frame(3);
  EXPECT_EQ(rows[7][0], 3.0f);  // the first push fills the history
  // The history is now 3, 3, 6, which averages 4. The next frame gives (3 + 6 + 9) / 3 = 6, so the
  // history keeps the pushed values and not the averages; with averages it would be (3 + 4 + 9) /
  // 3.
  frame(6);
  EXPECT_EQ(rows[7][0], 4.0f);
  frame(9);
  EXPECT_EQ(rows[20][2], 6.0f);
  EXPECT_EQ(rows[6][0], 9.0f);  // legs are not averaged
  EXPECT_EQ(rows[0][0], 9.0f);
}

}  // namespace
}  // namespace ck
