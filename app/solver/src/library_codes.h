// How the application's numbers map onto the library's codes where the two differ.
#pragma once

#include "tlcore/solver/actors_manager_base.h"

namespace tlcore {
namespace solver {
namespace internal {

// The avatar index a per-avatar call passes for an actor; a null actor stands for ifNull.
inline int AvatarIndexOf(const BaseActor* actor, int ifNull = -1) {
  return actor != nullptr ? actor->GetAvatarIndex() : ifNull;
}

// Accelerometer range type of the library (0, 1, 2) -> range in g (8, 16, 24); anything else
// reads 25, a range no sensor has.
inline int AcceleratorRangeOfType(int type) {
  switch (type) {
    case 0:
      return 8;
    case 1:
      return 16;
    case 2:
      return 24;
    default:
      return 25;
  }
}

// Range in g -> the library's type, or -1 for a range the library does not know.
inline int AcceleratorTypeOfRange(int rangeG) {
  switch (rangeG) {
    case 8:
      return 0;
    case 16:
      return 1;
    case 24:
      return 2;
    default:
      return -1;
  }
}

// Sensor combination modes: the application counts 0 left arm, 1 upper body, 2 full body,
// 3 lower body, 4 right arm, 5 undetermined; the library knows 0 arm only to 3. Returns -1 for an
// application mode the library cannot take.
inline int LibraryCombinationMode(int applicationMode) {
  if (applicationMode == 4) return 0;
  return applicationMode >= 0 && applicationMode <= 3 ? applicationMode : -1;
}

inline int ApplicationCombinationMode(int libraryMode) {
  if (libraryMode == 0) return 4;
  return libraryMode >= 1 && libraryMode <= 3 ? libraryMode : 5;
}

}  // namespace internal
}  // namespace solver
}  // namespace tlcore
