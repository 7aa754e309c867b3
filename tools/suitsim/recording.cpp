#include <cmath>

#include "ck/solving/body_dimensions.h"
#include "suitsim/suitsim.h"

namespace suitsim {

std::array<QuaternionF, ck::kSegmentCount> defaultMountings() {
  // Each sensor sits turned on its bone about its own axis by its own angle, as straps leave
  // real sensors: nothing in the solver may assume a sensor is aligned with its bone.
  std::array<QuaternionF, ck::kSegmentCount> m;
  for (int bone = 0; bone < ck::kSegmentCount; ++bone) {
    const double a = 2.39996 * bone;  // the golden angle spreads the axes
    Eigen::Vector3d axis(std::cos(a), std::sin(a), 0.6 - 0.1 * (bone % 13));
    axis.normalize();
    const double angle = (25.0 + 9.0 * (bone % 7)) * M_PI / 180.0;
    const Eigen::Quaterniond q(Eigen::AngleAxisd(angle, axis));
    m[static_cast<size_t>(bone)] = {static_cast<float>(q.w()), static_cast<float>(q.x()),
                                    static_cast<float>(q.y()), static_cast<float>(q.z())};
  }
  return m;
}

BodyDimensions bodyOfHipHeight(double metres) {
  BodyDimensions body = ck::defaultBodyDimensions();
  const double factor = metres / ck::toSegmentLengths(body).hipHeight;
  if (!(factor > 0) || !std::isfinite(factor)) throw Error("a hip height must be positive");
  float* values = ck::dimensionValues(body);
  for (int i = 0; i < ck::kBodyDimensionCount; ++i)
    values[i] = static_cast<float>(values[i] * factor);
  return body;
}

Options::Options() : body(ck::defaultBodyDimensions()) {}

std::string clipPath(const std::string& name) {
  return std::string(TK_SUITSIM_CLIP_DIR) + "/" + name;
}

const Segment* Recording::hold(Posture posture) const {
  for (const Segment& s : segments)
    if (s.kind == Segment::kHold && s.posture == posture) return &s;
  return nullptr;
}

}  // namespace suitsim
