#include <cmath>

#include "ck/solving/body_dimensions.h"
#include "ck/solving/body_model.h"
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

std::array<QuaternionF, ck::kSegmentCount> wornAsModelAssumes(double offsetDeg) {
  ck::BodyModel model;
  model.BuildBoneRotations();  // from the built-in directions, facing +y
  std::array<QuaternionF, ck::kSegmentCount> m;
  for (int bone = 0; bone < ck::kSegmentCount; ++bone) {
    const auto b = static_cast<size_t>(bone);
    const Eigen::Vector3d p = model.PrimaryDirections()[b].cast<double>().normalized();
    const Eigen::Vector3d s =
        p.cross(model.SecondaryDirections()[b].cast<double>()).cross(p).normalized();
    // The bone rotation takes each target direction to its sensor direction; back, the sensor's
    // two directions give the world directions they are meant to point along.
    const Eigen::Matrix3d toSensor = model.BoneRotation(bone);
    const Eigen::Vector3d a1 = toSensor.inverse() * p;
    const Eigen::Vector3d a2 = a1.cross(toSensor.inverse() * s).cross(a1).normalized();
    Eigen::Matrix3d sensorFrame, worldFrame;
    sensorFrame << p, s, p.cross(s);
    worldFrame << a1.normalized(), a2, a1.normalized().cross(a2);
    const Eigen::Quaterniond fit(Eigen::Matrix3d(worldFrame * sensorFrame.transpose()));
    // The fit's own small turn, its axis spread by the golden angle as defaultMountings spreads.
    const double a = 2.39996 * bone;
    const Eigen::Vector3d axis =
        Eigen::Vector3d(std::cos(a), std::sin(a), 0.6 - 0.1 * (bone % 13)).normalized();
    const Eigen::Quaterniond q =
        (fit * Eigen::Quaterniond(Eigen::AngleAxisd(offsetDeg * M_PI / 180.0, axis))).normalized();
    m[b] = {static_cast<float>(q.w()), static_cast<float>(q.x()), static_cast<float>(q.y()),
            static_cast<float>(q.z())};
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
