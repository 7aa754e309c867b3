#include "ck/solving/segment_mass_table.h"

namespace ck {
namespace {

// Relative masses per segment; shoulders, neck and the spine segments other than Spine2 carry
// none (Spine2 stands for the whole trunk).
constexpr double kMasses[kSegmentCount] = {
    6553,                     // Hips
    7165, 2800, 1170,         // right leg, shin, foot
    7165, 2800, 1170,         // left leg, shin, foot
    0,    2070, 1160, 540,    // right shoulder, arm, forearm, hand
    0,    2070, 1160, 540,    // left shoulder, arm, forearm, hand
    4555, 0,    0,    23055,  // head, neck, spine3, spine2
    0,    0,                  // spine1, spine
};

}  // namespace

SegmentMassTable::SegmentMassTable() {
  for (double m : kMasses) total_ += m;
  for (int s = 0; s < kSegmentCount; ++s) entries_[s] = {kMasses[s], kMasses[s] / total_};
}

Eigen::Vector3f SegmentMassTable::CentreOfMassAcceleration(const float (*globalAcc)[3]) const {
  Eigen::Vector3f sum = Eigen::Vector3f::Zero();
  for (int s = 0; s < kSegmentCount; ++s) {
    sum += vec3(globalAcc[s]) * static_cast<float>(entries_[s].ratio);
  }
  return sum;
}

Eigen::Vector3f SegmentMassTable::CentreOfMass(const double* state) const {
  Eigen::Vector3f sum = Eigen::Vector3f::Zero();
  for (int s = 0; s < kSegmentCount; ++s) {
    const float r = static_cast<float>(entries_[s].ratio);
    sum += Eigen::Vector3f(static_cast<float>(state[6 * s]), static_cast<float>(state[6 * s + 1]),
                           static_cast<float>(state[6 * s + 2])) *
           r;
  }
  return sum;
}

}  // namespace ck
