// The solver's 120-byte parameter record and its defaults.
#pragma once

#include <cstddef>

#include "CkLib/ck_solver.h"

namespace ck {

// Changing the record's size stops the build here; the offset checks below also catch reordering
// that keeps 120 bytes but moves one of the four named fields.
static_assert(sizeof(KalmanParams) == 120, "KalmanParams is a 120-byte record");
static_assert(offsetof(KalmanParams, frequency) == 44, "frequency at offset 44");
static_assert(offsetof(KalmanParams, tcrrr) == 52, "ground height at offset 52");
static_assert(offsetof(KalmanParams, KBodyX) == 76, "KBodyX at offset 76");
// Only 120 - 116 = 4 bytes remain from here, so a field appended after hipContact would break the
// size check.
static_assert(offsetof(KalmanParams, hipContact) == 116, "hipContact at offset 116");

void setDefaultKalmanParams(KalmanParams& params);
KalmanParams defaultKalmanParams();

}  // namespace ck
