// Conversions between the application's records and the library's.
#pragma once

#include "CkLib.h"
#include "tlcore/solver/records.h"

namespace tlcore {
namespace solver {
namespace internal {

void CopyDimensions(const ::BodyDimensions& from, BoneDimensions& to);
void CopyDimensions(const BoneDimensions& from, ::BodyDimensions& to);

void CopyCalibration(const ::CalibrationData& from, CalibrationData& to);
void CopyCalibration(const CalibrationData& from, ::CalibrationData& to);

// Floats become doubles and switches true when non-zero; the integers pass unchanged.
void Widen(const KalmanParams& from, KalmanParameters& to);
// Doubles become the nearest floats and switches 0 or 1; the integers pass unchanged.
void Narrow(const KalmanParameters& from, KalmanParams& to);

void Reorder(const SmoothFactors& from, SmoothFactor& to);
void Reorder(const SmoothFactor& from, SmoothFactors& to);

}  // namespace internal
}  // namespace solver
}  // namespace tlcore
