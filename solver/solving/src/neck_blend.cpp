/*
 * Blends two vectors with weights that depend on the angle between them, moving from mostly p when
 * they are nearly in line to mostly h when the bend is large.
 */
#include "ck/solving/neck_blend.h"

#include <algorithm>
#include <cmath>

#include "ck/base/angles.h"

namespace ck {

Eigen::Vector3f BlendByBendAngle(const Eigen::Vector3f& p, const Eigen::Vector3f& h) {
  const double lp = length(p), lh = length(h), lsum = length(p + h);
  const double denominator = 2 * lh * lp;
  // A zero direction has no angle: treat the two as in line.
  double c = denominator > 0 ? (lh * lh + lp * lp - lsum * lsum) / denominator : -1.0;
  c = std::clamp(c, -0.9999999999, 0.9999999999);
  // The cosine rule gives the triangle's inner angle, so the bend is its supplement.
  const double theta = 180.0 - std::acos(c) * 180.0 / kPiEightDecimals;
  double wp, wh;
  if (theta < 40) {
    wp = 0.9;
    wh = 0.1;
  } else if (theta > 70) {
    wp = 0.4;
    wh = 0.6;
  } else {
    // Linear between the limits: 55 degrees gives 0.65 and 0.35.
    wp = ((theta - 40) * 0.4 + (70 - theta) * 0.9) / 30;
    wh = ((theta - 40) * 0.6 + (70 - theta) * 0.1) / 30;
  }
  return p * static_cast<float>(wp) + h * static_cast<float>(wh);
}

}  // namespace ck
