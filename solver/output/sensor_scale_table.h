// Per-bone accelerometer range type of the sensor on that bone (0, 1 or 2).
#pragma once

#include <array>

#include "solving/standard_bone_table.h"

namespace ck {

class SensorScaleTable {
 public:
  SensorScaleTable() { acceleratorTypes_.fill(0); }

  void SetAcceleratorType(int bone, int type) { acceleratorTypes_[bone] = type; }
  int AcceleratorType(int bone) const { return acceleratorTypes_[bone]; }

 private:
  std::array<int, kBoneCount> acceleratorTypes_{};
};

}  // namespace ck
