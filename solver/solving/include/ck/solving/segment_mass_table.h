// Masses of the 21 body segments and their share of the whole body.
#pragma once

#include <array>

#include "ck/base/standard_bone_table.h"
#include "ck/base/vector_math.h"

namespace ck {

class SegmentMassTable {
 public:
  struct Entry {
    double mass = 0;
    double ratio = 0;
  };

  SegmentMassTable();

  int Count() const { return kSegmentCount; }
  double Total() const { return total_; }
  const Entry& At(int segment) const { return entries_[segment]; }

  // Mass-weighted sum of the segments' accelerations (g), first 21 entries of globalAcc.
  Eigen::Vector3f CentreOfMassAcceleration(const float (*globalAcc)[3]) const;
  // Mass-weighted sum of the segments' positions (6 state values per segment, position first).
  Eigen::Vector3f CentreOfMass(const double* state) const;

 private:
  double total_ = 0;
  std::array<Entry, kSegmentCount> entries_{};
};

}  // namespace ck
