// What a simulated hub's compass samples show. By default the earth's field seen in each sensor's
// axes as the clip turns it, which covers little of the sphere. Under the sweep each sensor's
// samples run over all directions on an ellipsoid of its own (a hard-iron centre and a soft-iron
// matrix, seeded by the sensor's id), as a sensor turned every way by a user would; a sensor named
// for the cap keeps to directions within 30 degrees of its z axis, too little for a calibration.
#pragma once

#include <Eigen/Core>
#include <cstdint>

#include "fieldcal_fit/synthetic_field.h"

namespace suitsim {

// The sweep's ellipsoid of a sensor: the same for a sensor id on every run.
fieldcal_fit::Distortion compassDistortion(std::uint8_t sensorId);

// The unit direction of sample `index` of a sensor's sweep: a spiral from pole to pole over 480
// samples (ten seconds of a hub's instants), turned by the sensor's id so that no two sensors
// agree; within the cap when `capOnly`.
Eigen::Vector3d sweepDirection(std::uint8_t sensorId, std::uint64_t index, bool capOnly);

// Sample `index` of the sweep in sensor counts.
Eigen::Vector3d sweepSample(std::uint8_t sensorId, std::uint64_t index, bool capOnly);

}  // namespace suitsim
