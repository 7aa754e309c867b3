// Relative masses of the 21 body segments, for the centre of mass of a solved frame.
#pragma once

#include <cstdint>

#include "core/vec3.h"
#include "solving/standard_bone_table.h"

namespace ck {

struct SegmentMass {
  double mass;
  double ratio;  // mass / total
};

struct SegmentMassTable {
  std::int32_t count = kSegmentCount;
  double total = 0;
  SegmentMass entries[kSegmentCount] = {};

  SegmentMassTable();

  // Sum over the segments of ratio x the position triple of the segment in a 126-value state.
  Vec3 CentreOfMass(const double* state) const;
};

}  // namespace ck
