// The limits of what the library takes from a client or from a file: numbers that are finite and
// of a size a human body and its sensors can have. Every setter and every reader applies the same
// limits, so that whatever the library lets a client set, the files it then writes are read back.
#pragma once

#include <cstddef>

#include "CkLib/ck_solver.h"
#include "ck/base/vector_math.h"

namespace ck {

constexpr int kMaxDataFrequency = 1000;     // Hz; devices stream at 60 to 240
constexpr float kMaxBodyDimension = 3.0f;   // metres
constexpr float kMaxAcceleration = 100.0f;  // g
constexpr double kMaxMagnitude = 1.0e6;     // any other solver value
constexpr float kUnitLengthTolerance = 0.1f;

// Finite and of magnitude at most kMaxMagnitude.
bool plausibleNumber(double value);
bool plausibleNumbers(const float* values, std::size_t count);

// Every dimension finite, above 0 and at most kMaxBodyDimension.
bool plausibleBodyDimensions(const BodyDimensions& dims);

// Every float of the record plausible and the frequency within 1..kMaxDataFrequency.
bool plausibleKalmanParams(const KalmanParams& params);

// A direction of the body model: of unit length (within the tolerance), or zero where none is
// known.
bool plausibleDirection(const Eigen::Vector3f& v);
// The body's forward or left direction, which is always known: of unit length.
bool plausibleUnitVector(const Eigen::Vector3f& v);
// An acceleration of the body model (g): finite and at most kMaxAcceleration long.
bool plausibleAcceleration(const Eigen::Vector3f& v);

// The positions, velocities, input frame and covariance of a saved solver state.
bool plausibleIntegralState(const IntegralState& state);

}  // namespace ck
