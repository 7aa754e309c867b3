// Exports that read the last solved frame of an avatar.
#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/session/avatar.h"

using namespace ck;

// Copies results of the last solve into records that the caller owns, or returns them by value.
// The record queries share one order under the export hold: find the avatar, refuse a null
// pointer, then let the avatar fill the record. The assertions pin the byte layout that callers
// rely on, so a changed field stops the build.
static_assert(sizeof(CalculatedData) == 14696, "CalculatedData is a 14696-byte record");
// With 167 bones the blocks follow without gaps: 167 × 48 = 8016, plus 167 × 16 = 10688, plus 167
// × 12 = 12692, plus another 167 × 12 = 14696.
static_assert(offsetof(CalculatedData, globalQuaternions) == 8016, "quaternions at 8016");
static_assert(offsetof(CalculatedData, globalAccelerations) == 10688, "accelerations at 10688");
static_assert(offsetof(CalculatedData, globalAngularRates) == 12692, "angular rates at 12692");
static_assert(sizeof(FeetPoints) == 248, "FeetPoints is a 248-byte record");
static_assert(offsetof(FeetPoints, rightFootPoints) == 124, "right foot at 124");

extern "C" {

CKLIB_API int CkGetCalculatedData(int avatar, CalculatedData* out) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    if (out == nullptr) return setLastError(kErrInvalidPointer);
    a->Settings().GetCalculatedData(out);
    return 0;
  });
}

CKLIB_API int CkGetExcessFrameData(int avatar, const IntegralState* state, void* out) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    if (state == nullptr || out == nullptr) return setLastError(kErrInvalidPointer);
    a->Input().GetExcessFrameData(state, out);
    return 0;
  });
}

CKLIB_API int CkGetFeetPoints(int avatar, FeetPoints* out) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    if (out == nullptr) return setLastError(kErrInvalidPointer);
    a->Settings().GetFeetPoints(out);
    return 0;
  });
}

// Returns the centre of mass, not a mass. A missing avatar also gives 0, 0, 0, so the vector alone
// does not tell failure from a centre at the origin.
CKLIB_API CkVec3 CkGetBoneMass(int avatar) {
  return atBoundary<CkVec3>(CkVec3{0, 0, 0}, [&]() -> CkVec3 {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return CkVec3{0, 0, 0};
    const Eigen::Vector3f centre = a->Settings().GetCentreOfMass();
    return CkVec3{centre.x(), centre.y(), centre.z()};
  });
}

}  // extern "C"
