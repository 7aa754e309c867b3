// The bone sets of the sensor-combination tables.
#pragma once

#include <cstdint>
#include <vector>

namespace tlcore {
namespace solver {
namespace internal {

// Legs, feet and upper arms: the bones a floating sensor of a hub suit may stand on.
const std::vector<int>& ReplaceableBones();
// The sensor ids that belong to no fixed bone, on hub and Drivara suits alike.
const std::vector<std::uint8_t>& FloatingSensorIds();

}  // namespace internal
}  // namespace solver
}  // namespace tlcore
