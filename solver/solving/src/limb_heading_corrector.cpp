/*
 * Turns the lower legs and feet about the vertical axis until their horizontal heading matches
 * that of a limb higher up the same leg. Calibrate supplies one direction per leg bone, Apply
 * rotates these by the current quaternions, and Corrected compares two of them in the xy plane.
 * Until Calibrate has run, Apply passes the rotations through unchanged.
 */
#include "ck/solving/limb_heading_corrector.h"

#include <algorithm>
#include <cmath>

#include "ck/base/quaternion.h"

namespace ck {
namespace {

LimbHeadingCorrector::Quat copyOf(const float q[4]) { return {q[0], q[1], q[2], q[3]}; }

}  // namespace

LimbHeadingCorrector::LimbHeadingCorrector() {
  for (Quat& q : outputs_) q = {1, 0, 0, 0};
}

void LimbHeadingCorrector::Calibrate(const Eigen::Vector3f* /*primary*/,
                                     const Eigen::Vector3f secondary[]) {
  // Leg bones are 1 to 6, so bone b sits at index b - 1 here and in rotated_; the caller's array
  // needs seven entries.
  for (int k = 0; k < 6; ++k) secondary_[k] = secondary[k + 1];
  calibrated_ = true;
}

LimbHeadingCorrector::Quat LimbHeadingCorrector::Corrected(const float (*q)[4], int bone,
                                                           int reference) {
  const Eigen::Vector3f& b = rotated_[bone - 1];
  const Eigen::Vector3f& r = rotated_[reference - 1];
  const float lb = std::sqrt(b.x() * b.x() + b.y() * b.y());
  const float lr = std::sqrt(r.x() * r.x() + r.y() * r.y());
  Quat out = copyOf(q[bone]);
  // A limb pointing straight up or down has no heading to align.
  if (lb == 0.0f || lr == 0.0f) {
    toWxyz(normalizedOrIdentity(fromWxyz(out.data())), out.data());
    return out;
  }
  const float bx = b.x() / lb, by = b.y() / lb, rx = r.x() / lr, ry = r.y() / lr;
  // Rounding can push the product just past 1, where acos would give NaN.
  const float dot = std::clamp(rx * bx + ry * by, -1.0f, 1.0f);
  const float angle = static_cast<float>(std::acos(static_cast<double>(dot)));
  const float c = ry * bx - by * rx;
  const float half = angle / 2;
  const float s = static_cast<float>(std::sin(half));
  // The sign of c picks the turn's direction: bone heading (1, 0) and reference (0, 1) give c = 1,
  // a turn of +90 degrees about z.
  correction_ = {static_cast<float>(std::cos(half)), 0, 0, c > 0 ? s : -s};
  toWxyz(normalizedOrIdentity(fromWxyz(correction_.data())), correction_.data());
  toWxyz(multiply(fromWxyz(correction_.data()), fromWxyz(q[bone])), out.data());
  toWxyz(normalizedOrIdentity(fromWxyz(out.data())), out.data());
  return out;
}

const std::array<LimbHeadingCorrector::Quat, 4>& LimbHeadingCorrector::Apply(const float (*q)[4]) {
  if (!calibrated_) {
    outputs_ = {copyOf(q[2]), copyOf(q[3]), copyOf(q[5]), copyOf(q[6])};
    return outputs_;
  }
  for (int k = 0; k < 6; ++k) rotated_[k] = normalized(rotate(fromWxyz(q[k + 1]), secondary_[k]));
  // Mode 1 aligns lower leg and foot with the upper leg; otherwise only the foot is aligned, with
  // the lower leg.
  if (mode_ == 1) {
    outputs_ = {Corrected(q, 2, 1), Corrected(q, 3, 1), Corrected(q, 5, 4), Corrected(q, 6, 4)};
  } else {
    outputs_ = {copyOf(q[2]), Corrected(q, 3, 2), copyOf(q[5]), Corrected(q, 6, 5)};
  }
  return outputs_;
}

}  // namespace ck
