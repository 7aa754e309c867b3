// The position side of the BVH conversion: the root with face rotation, origin and adjust offset,
// moving mode, the joints' displacement channels and the two-bone leg solution used when the
// output carries no displacement.
#include <cmath>

#include "ck/base/quaternion.h"
#include "ck/output/bvh_data_convert.h"
#include "ck/solving/body_model.h"
#include "ck/solving/kalmansteps.h"

namespace ck {
namespace {

// Swaps to an upright y axis from a z axis that points down: (1, 2, 3) becomes (1, -3, 2).
Eigen::Vector3f toBvh(const Eigen::Vector3f& v) { return {v.x(), -v.z(), v.y()}; }

// Only the first three of a segment's six numbers are its position.
Eigen::Vector3f segmentPosition(const double (*segments)[6], int i) {
  return {static_cast<float>(segments[i][0]), static_cast<float>(segments[i][1]),
          static_cast<float>(segments[i][2])};
}

void setRow(float row[3], const Eigen::Vector3f& v) {
  row[0] = v.x();
  row[1] = v.y();
  row[2] = v.z();
}

// v rotated about the unit axis n by the angle whose cosine is c, sign giving the direction.
Eigen::Vector3f rotateAbout(const Eigen::Vector3f& v, const Eigen::Vector3f& n, double c,
                            double sign) {
  // A quaternion takes half the angle: c = 0 means 90 degrees, so 45 is used here. A c outside -1
  // to 1 would give NaN, which is why SolveLegs checks its cosines first.
  const double half = std::acos(c) / 2;
  const float sine = static_cast<float>(sign * std::sin(half));
  const Eigen::Quaternionf q(static_cast<float>(std::cos(half)), sine * n.x(), sine * n.y(),
                             sine * n.z());
  return rotate(q, v);
}

}  // namespace

Eigen::Vector3f BVHDataConvert::ApplyFace(const Eigen::Vector3f& v) const {
  return rotate(faceQuat_, v);
}

// Runs once after a reset, on whichever point is converted first. Subtracting rotated minus
// original keeps that point at its horizontal place, so the face rotation turns the body on the
// spot: (1, 0) turned to (0, 1) gives the origin (-1, 1), and the output is (1, 0) again. With
// spinWithOrigin_ the origin is zero and the body swings about the world origin instead.
void BVHDataConvert::TakeOriginIfReset(const Eigen::Vector3f& rotated,
                                       const Eigen::Vector3f& original) {
  if (!originReset_) return;
  origin_ = spinWithOrigin_ ? Eigen::Vector3f::Zero() : Eigen::Vector3f(rotated - original);
  originReset_ = false;
}

// Applies the same formula as the root in ComputePositions, but without its factor of 100 and
// without the moving offset. It may also be the call that uses up a pending origin reset.
Eigen::Vector3f BVHDataConvert::ToOutputPosition(const Eigen::Vector3f& point, float hipHeight) {
  const Eigen::Vector3f p = ApplyFace(point);
  TakeOriginIfReset(p, point);
  return {p.x() - origin_.x() + adjust_.x(), hipHeight - p.z() + adjust_.y(),
          p.y() - origin_.y() + adjust_.z()};
}

// Finds both ends of each segment from its position, its direction and the two part lengths.
// JointDisplacements measures its gaps between the points left here, so they must belong to the
// same frame.
void BVHDataConvert::ComputeSegmentPoints(const double (*segments)[6], const float (*q)[4]) {
  const BodyModel& model = *links_.bodyModel;
  auto primary = [&](int bone) {
    return rotate(fromWxyz(q[bone]), model.PrimaryDirections()[static_cast<std::size_t>(bone)]);
  };
  for (int i = 0; i < kSegmentCount; ++i) directions_[static_cast<std::size_t>(i)] = primary(i);
  const Eigen::Vector3f spine2 = primary(kSpine2);
  const Eigen::Vector3f head = primary(kHead);
  const Eigen::Vector3f hips = primary(kHips);
  // The measured directions of these four bones are replaced by blends of spine2, head and hips,
  // which spreads the bend over the spine. The weights in each fixed mix add up to 1, and the
  // three sources were taken beforehand, so the order of these lines does not matter.
  directions_[kNeck] = normalized(BlendByBendAngle(spine2, head));
  directions_[kSpine3] = normalized(spine2 * 0.95f + head * 0.05f);
  directions_[kSpine1] = normalized(spine2 * 0.75f + hips * 0.25f);
  directions_[kSpine] = normalized(spine2 * 0.4f + hips * 0.6f);

  // Every point is shifted by the same amount, so the gaps between points do not depend on it.
  const Eigen::Vector3f down{0, 0, lengths_.hipHeight};
  for (int i = 0; i < kSegmentCount; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    const Eigen::Vector3f p = segmentPosition(segments, i);
    ends_[k] = p + directions_[k] * lengths_.firstPart[k] - down;
    starts_[k] = p - directions_[k] * lengths_.secondPart[k] - down;
  }
  // Half the hip width, against the secondary direction: the right hip lies on that side of the
  // pelvis end and the left hip opposite.
  hipOffset_ = normalized(rotate(fromWxyz(q[kHips]), model.SecondaryDirections()[kHips])) *
               (0.0f - lengths_.hipWidth / 2);
  rightHipPoint_ = ends_[kHips] + hipOffset_;
  leftHipPoint_ = ends_[kHips] - hipOffset_;
}

// Adds to movingOffset_ on every call while the lean is large enough, so it must run once per
// frame. Below the threshold the offset stops growing but stays applied.
Eigen::Vector3f BVHDataConvert::ApplyMoving(Eigen::Vector3f root) {
  if (moving_ == 0 || links_.solver == nullptr) return root;
  const Eigen::Vector3f lean = normalized(links_.solver->DistalArm(kSpine2));
  // The lean is a unit vector, so 0.25 corresponds to a tilt of about 14.5 degrees from the
  // vertical axis.
  if (std::sqrt(lean.x() * lean.x() + lean.y() * lean.y()) > 0.25f) {
    movingOffset_.x() += static_cast<float>(movingSpeed_ * step_ * lean.x());
    movingOffset_.y() += static_cast<float>(movingSpeed_ * step_ * lean.y());
  }
  root.x() -= movingOffset_.x();
  root.y() -= movingOffset_.y();
  return root;
}

// Needs both the solver and the body model to be linked; only ApplyMoving copes with a missing
// solver.
void BVHDataConvert::ComputePositions(const double (*segments)[6], const float (*q)[4]) {
  const Kalmansteps& solver = *links_.solver;
  const BodyModel& model = *links_.bodyModel;
  const float hipHeight = solver.Lengths().hipHeight;

  // The moving offset comes off before the face rotation, so the travel turns together with the
  // body.
  const Eigen::Vector3f root = ApplyMoving(segmentPosition(segments, kHips));
  const Eigen::Vector3f rotated = ApplyFace(root);
  TakeOriginIfReset(rotated, root);
  // With hipHeight 1 and no origin or adjust offset, a rotated root of (0.1, 0.2, 0.9) becomes
  // (10, 10, 20).
  setRow(positions_[kHips], Eigen::Vector3f{rotated.x() - origin_.x() + adjust_.x(),
                                            hipHeight - rotated.z() + adjust_.y(),
                                            rotated.y() - origin_.y() + adjust_.z()} *
                                100.0f);

  for (int i = 0; i < kSegmentCount; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    const Eigen::Vector3f p = segmentPosition(segments, i);
    // Unlike the root above, these positions take the adjust offset but no face rotation, origin
    // or moving offset.
    bonePositions_[k] =
        Eigen::Vector3f{p.x() + adjust_.x(), hipHeight - p.z() + adjust_.y(), p.y() + adjust_.z()} *
        100.0f;
    const Eigen::Quaternionf r = FaceTimes(q[i]);
    const Eigen::Vector3f a = rotate(r, model.PrimaryDirections()[k]);
    const Eigen::Vector3f b = rotate(r, model.SecondaryDirections()[k]);
    sideDirections_[k] = toBvh(a.cross(b));
  }

  if (withDisplacement_ == 0) {
    SolveLegs(segments, q);
    // SolveLegs lowers its own hips point by the same 2, so the leg directions fit the root that
    // is sent.
    positions_[kHips][1] -= 2.0f;
  }
  JointDisplacements(q);
}

// Each row is the bone's fixed offset plus the gap between the joint and the point of its parent
// where it should sit, expressed in the parent's axes and multiplied by 100.
void BVHDataConvert::JointDisplacements(const float (*q)[4]) {
  const BodyModel& model = *links_.bodyModel;
  // Bones beyond the segments have no measured gap, so they get the fixed offset alone; without an
  // offset table their rows keep what they held.
  for (int bone = kSegmentCount; bone < kBoneCount; ++bone) {
    if (links_.boneOffsets != nullptr)
      setRow(positions_[static_cast<std::size_t>(bone)], links_.boneOffsets[bone]);
  }
  auto s = [&](int i) { return starts_[static_cast<std::size_t>(i)]; };
  auto e = [&](int i) { return ends_[static_cast<std::size_t>(i)]; };
  for (int joint = 1; joint < kSegmentCount; ++joint) {
    Eigen::Vector3f gap = Eigen::Vector3f::Zero();
    int parent;
    if (joint == kRightUpLeg) {
      gap = s(joint) - rightHipPoint_;
      parent = kHips;
    } else if (joint == kLeftUpLeg) {
      gap = s(joint) - leftHipPoint_;
      parent = kHips;
    } else if (joint == kRightShoulder || joint == kLeftShoulder) {
      gap = s(joint) - s(kSpine3);
      parent = kSpine3;
    } else if (joint >= kHead && joint <= kSpine1) {
      // From head to spine the numbers rise towards the hips, so the parent is joint + 1 and this
      // bone's end meets the parent's start. In the limbs handled last they rise outwards, so the
      // parent is joint - 1 and the start meets the parent's end.
      gap = e(joint) - s(joint + 1);
      parent = joint + 1;
    } else if (joint == kSpine) {
      gap = e(kSpine) - s(kHips);
      parent = kHips;
    } else {
      gap = s(joint) - e(joint - 1);
      parent = joint - 1;
    }
    // The parent's own rotation is used here, not the blended spine directions in directions_.
    const Eigen::Vector3f a =
        rotate(fromWxyz(q[parent]), model.PrimaryDirections()[static_cast<std::size_t>(parent)]);
    const Eigen::Vector3f b =
        rotate(fromWxyz(q[parent]), model.SecondaryDirections()[static_cast<std::size_t>(parent)]);
    Eigen::Vector3f r0, r1, r2;
    // Arms and the rest of the body use different axes. With a and b perpendicular unit vectors,
    // r0 x r1 equals r2 in all three cases; changing a single sign would mirror the displacement.
    if (joint >= kRightArm && joint <= kRightHand) {
      r0 = -a;
      r1 = b.cross(a);
      r2 = -b;
    } else if (joint >= kLeftArm && joint <= kLeftHand) {
      r0 = a;
      r1 = a.cross(b);
      r2 = -b;
    } else {
      r0 = b;
      r1 = -a;
      r2 = a.cross(b);
    }
    const Eigen::Vector3f offset =
        links_.boneOffsets != nullptr ? links_.boneOffsets[joint] : Eigen::Vector3f::Zero();
    setRow(positions_[static_cast<std::size_t>(joint)],
           offset + Eigen::Vector3f{dot(r0, gap), dot(r1, gap), dot(r2, gap)} * 100.0f);
  }
}

// Keeps hip and ankle where they are and derives the thigh and shin directions from the fixed bone
// lengths. The measured knee only decides to which side the leg bends.
void BVHDataConvert::SolveLegs(const double (*segments)[6], const float (*q)[4]) {
  const Kalmansteps& solver = *links_.solver;
  const BodyModel& model = *links_.bodyModel;
  const float hipHeight = solver.Lengths().hipHeight;
  auto part = [](const float* table, int i) { return table[i]; };

  auto point = [&](int i) -> Eigen::Vector3f {
    // Hip, knee and ankle all carry the 0.85 lift, so it cancels in the differences the leg
    // directions are built from. The origin and adjust offsets can be left out for the same
    // reason.
    const Eigen::Vector3f p = ApplyFace(segmentPosition(segments, i));
    return Eigen::Vector3f(p.x(), hipHeight - p.z(), p.y()) * 100.0f + Eigen::Vector3f(0, 0.85f, 0);
  };
  auto frame = [&](int i, Eigen::Vector3f& a, Eigen::Vector3f& b) {
    const Eigen::Quaternionf r = FaceTimes(q[i]);
    a = rotate(r, model.PrimaryDirections()[static_cast<std::size_t>(i)]);
    b = rotate(r, model.SecondaryDirections()[static_cast<std::size_t>(i)]);
  };
  auto boneVector = [&](int i) -> Eigen::Vector3f {
    Eigen::Vector3f a = Eigen::Vector3f::Zero(), b = Eigen::Vector3f::Zero();
    frame(i, a, b);
    // A foot is followed back to its start, which is the ankle; other bones are followed forward
    // to their end, which for a thigh is the knee. The minus sign below is undone where solve
    // subtracts the vector.
    const float m = (i == kRightFoot || i == kLeftFoot)
                        ? 0.0f - part(solver.Lengths().secondPart, i)
                        : part(solver.Lengths().firstPart, i);
    return toBvh(a) * (-100.0f * m);
  };
  auto side = [&](int i) {
    Eigen::Vector3f a = Eigen::Vector3f::Zero(), b = Eigen::Vector3f::Zero();
    frame(i, a, b);
    return toBvh(a.cross(b));
  };

  // Set anew each time, since a failed solve clears only this flag and leaves the previous
  // directions and normal in place.
  rightLeg_.valid = leftLeg_.valid = true;
  Eigen::Vector3f a0 = Eigen::Vector3f::Zero(), b0 = Eigen::Vector3f::Zero();
  frame(kHips, a0, b0);
  const Eigen::Vector3f hipsPoint = point(kHips) - Eigen::Vector3f{0, 2, 0};
  const float a0Length = part(solver.Lengths().firstPart, kHips);
  const Eigen::Vector3f rightHip =
      hipsPoint + toBvh(a0 * a0Length - b0 * (solver.Lengths().hipWidth / 2)) * 100.0f;
  const Eigen::Vector3f leftHip =
      hipsPoint + toBvh(a0 * a0Length + b0 * (solver.Lengths().hipWidth / 2)) * 100.0f;

  auto solve = [&](LegSolution& leg, const Eigen::Vector3f& hip, int thigh, int shin, int foot) {
    const Eigen::Vector3f knee = point(thigh) - boneVector(thigh);
    const Eigen::Vector3f ankle = point(foot) - boneVector(foot);
    // Pushes the knee up to 60 along the side directions, so that a nearly straight leg still
    // spans a plane with a definite normal.
    const Eigen::Vector3f bend = knee + (side(thigh) + side(shin)) * 30.0f;
    const Eigen::Vector3f d = hip - ankle;
    const double t = 100.0 * (part(solver.Lengths().firstPart, thigh) +
                              part(solver.Lengths().secondPart, thigh));
    const double l =
        100.0 * (part(solver.Lengths().firstPart, shin) + part(solver.Lengths().secondPart, shin));
    const double dl = length(d);
    // Law of cosines for the angles at the hip and at the ankle. With t = l = 40 and dl = 64 both
    // cosines are 4096 / 5120 = 0.8, about 37 degrees.
    const double c1 = (t * t - l * l + dl * dl) / (2 * t * dl);
    const double c2 = (l * l - t * t + dl * dl) / (2 * l * dl);
    // A hip and ankle too far apart or too close for the two bones give a cosine beyond 1: 40, 40
    // and 90 give 1.125. The negated test also catches the NaN of a zero distance.
    if (!(std::fabs(c1) <= 1) || !(std::fabs(c2) <= 1)) {
      leg.valid = false;
      return;
    }
    leg.normal = normalized((ankle - bend).cross(hip - bend));
    const Eigen::Vector3f u = normalized(ankle - hip);
    // Both start from the hip-to-ankle direction and turn opposite ways, so that thigh times t
    // plus shin times l leads back to the ankle, with the knee on the side of the bend point.
    leg.thigh = rotateAbout(u, leg.normal, c1, -1);
    leg.shin = rotateAbout(u, leg.normal, c2, 1);
  };
  solve(rightLeg_, rightHip, kRightUpLeg, kRightLeg, kRightFoot);
  solve(leftLeg_, leftHip, kLeftUpLeg, kLeftLeg, kLeftFoot);
}

}  // namespace ck
