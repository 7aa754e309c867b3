/*
 * Converts body measurements into two part lengths per bone, and back again. toSegmentLengths
 * splits each dimension over the arrays first and second, both indexed by bone, and derives the
 * hip height from the result. bodyDimensionsFromSegments adds the parts up again and shares
 * kFootRatio with the forward direction, so the two must change together. Going forward, left and
 * right limbs get equal lengths; going back, limb lengths are read from the left side.
 */
#include "ck/solving/body_dimensions.h"

namespace ck {
namespace {

// Proportions of the body dimension taken by the hips and the four spine segments (18.415,
// 11.258, 11.723, 11.258 and 12.033 of their sum 64.687).
constexpr double kHipsRatio = 0.2846785289161655;
constexpr double kSpineRatio = 0.17403806019756674;
constexpr double kSpine1Ratio = 0.18122652155765456;
constexpr double kSpine2Ratio = 0.17403806019756674;
constexpr double kSpine3Ratio = 0.18601882913104642;
constexpr float kFootRatio = 0.7f;

void setBoth(float first[], float second[], int bone, float value) {
  first[bone] = value;
  second[bone] = value;
}

float half(float dimension) { return static_cast<float>(static_cast<double>(dimension) * 0.5); }

}  // namespace

void setDefaultBodyDimensions(BodyDimensions& d) {
  d.head = 0.18f;
  d.neck = 0.09f;
  d.body = 0.65f;
  d.shoulderWidth = 0.35f;
  d.upperArm = 0.29f;
  d.forearm = 0.28f;
  d.palm = 0.19f;
  d.hipWidth = 0.23f;
  d.upperLeg = 0.48f;
  d.lowerLeg = 0.48f;
  d.heelHeight = 0.08f;
  d.footLength = 0.28f;
}

BodyDimensions defaultBodyDimensions() {
  BodyDimensions d;
  setDefaultBodyDimensions(d);
  return d;
}

void toSegmentLengths(const BodyDimensions& d, float first[], float second[], float* hipWidth,
                      float* heelHeight, float* hipHeight) {
  setBoth(first, second, kHead, d.head * 0.5f);
  setBoth(first, second, kNeck, d.neck * 0.5f);
  const double hipsHalf = static_cast<double>(d.body) * kHipsRatio * 0.5;
  const double hips = hipsHalf + hipsHalf;
  // The hips are split 1 to 9 instead of in halves. With the default body of 0.65 the hips take
  // about 0.185, giving 0.0185 and 0.1665.
  first[kHips] = static_cast<float>(0.1 * hips);
  second[kHips] = static_cast<float>(0.9 * hips);
  setBoth(first, second, kSpine, static_cast<float>(d.body * kSpineRatio * 0.5));
  setBoth(first, second, kSpine1, static_cast<float>(d.body * kSpine1Ratio * 0.5));
  setBoth(first, second, kSpine2, static_cast<float>(d.body * kSpine2Ratio * 0.5));
  setBoth(first, second, kSpine3, static_cast<float>(d.body * kSpine3Ratio * 0.5));
  // The width spans two shoulders of two parts each, so every part is a quarter: 0.35 gives
  // 0.0875.
  const float shoulder = static_cast<float>(static_cast<double>(d.shoulderWidth) * 0.25);
  setBoth(first, second, kRightShoulder, shoulder);
  setBoth(first, second, kLeftShoulder, shoulder);
  for (int bone : {kRightArm, kLeftArm}) setBoth(first, second, bone, half(d.upperArm));
  for (int bone : {kRightForeArm, kLeftForeArm}) setBoth(first, second, bone, half(d.forearm));
  for (int bone : {kRightHand, kLeftHand}) setBoth(first, second, bone, half(d.palm));
  for (int bone : {kRightUpLeg, kLeftUpLeg}) setBoth(first, second, bone, half(d.upperLeg));
  for (int bone : {kRightLeg, kLeftLeg}) setBoth(first, second, bone, half(d.lowerLeg));
  // Just 0.7 of the foot length goes to the foot bone, split 2 to 7. The default 0.28 gives 0.196,
  // so the parts are about 0.0436 and 0.1524.
  const float foot = d.footLength * kFootRatio;
  for (int bone : {kRightFoot, kLeftFoot}) {
    first[bone] = static_cast<float>(static_cast<double>(foot) * 2.0 / 9.0);
    second[bone] = static_cast<float>(static_cast<double>(foot) * 7.0 / 9.0);
  }
  *hipWidth = d.hipWidth;
  *heelHeight = d.heelHeight;
  // Adds the hips' small first part, both right leg bones and the heel. With the defaults this is
  // 0.0185 + 0.48 + 0.48 + 0.08, about 1.0585. One leg is enough because both were given the same
  // lengths above.
  float height = first[kHips];
  height += second[kRightUpLeg];
  height += first[kRightUpLeg];
  height += second[kRightLeg];
  height += first[kRightLeg];
  height += d.heelHeight;
  *hipHeight = height;
}

SegmentLengths toSegmentLengths(const BodyDimensions& dims) {
  SegmentLengths s;
  toSegmentLengths(dims, s.firstPart.data(), s.secondPart.data(), &s.hipWidth, &s.heelHeight,
                   &s.hipHeight);
  return s;
}

BodyDimensions bodyDimensionsFromSegments(const float first[], const float second[], float hipWidth,
                                          float heelHeight) {
  auto length = [&](int bone) { return first[bone] + second[bone]; };
  BodyDimensions d;
  d.head = length(kHead);
  d.neck = length(kNeck);
  float body = length(kSpine);
  body += length(kHips);
  body += length(kSpine1);
  body += length(kSpine2);
  body += length(kSpine3);
  d.body = body;
  d.shoulderWidth =
      first[kRightShoulder] + first[kLeftShoulder] + second[kRightShoulder] + second[kLeftShoulder];
  d.upperArm = length(kLeftArm);
  d.forearm = length(kLeftForeArm);
  d.palm = length(kLeftHand);
  d.hipWidth = hipWidth;
  d.upperLeg = length(kLeftUpLeg);
  d.lowerLeg = length(kLeftLeg);
  d.heelHeight = heelHeight;
  // Undoes the factor applied in toSegmentLengths: 0.196 / 0.7 gives 0.28 again.
  d.footLength = length(kLeftFoot) / kFootRatio;
  return d;
}

}  // namespace ck
