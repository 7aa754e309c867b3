/*
 * Normalises a fixed table of segment masses to shares of their sum, then weights the segment
 * positions with those shares to get one centre.
 */
#include "solving/segment_mass_table.h"

namespace ck {
namespace {

// Per segment (bone 0..20); shoulders, neck and the spine segments other than Spine2 carry none.
constexpr double kMasses[kSegmentCount] = {6553, 7165, 2800, 1170, 7165,  2800, 1170,
                                           0,    2070, 1160, 540,  0,     2070, 1160,
                                           540,  4555, 0,    0,    23055, 0,    0};

}  // namespace

SegmentMassTable::SegmentMassTable() {
  for (int s = 0; s < kSegmentCount; ++s) total += kMasses[s];
  // Needs the finished total, 63973, hence a second loop: segment 18 gets 23055 / 63973, about
  // 0.36.
  for (int s = 0; s < kSegmentCount; ++s) entries[s] = {kMasses[s], kMasses[s] / total};
}

Vec3 SegmentMassTable::CentreOfMass(const double* state) const {
  Vec3 centre;
  for (int s = 0; s < count; ++s) {
    const float ratio = static_cast<float>(entries[s].ratio);
    // Rows are six values long: segment 2 is read from state[12] to state[14].
    centre += Vec3(static_cast<float>(state[6 * s]), static_cast<float>(state[6 * s + 1]),
                   static_cast<float>(state[6 * s + 2])) *
              ratio;
  }
  return centre;
}

}  // namespace ck
