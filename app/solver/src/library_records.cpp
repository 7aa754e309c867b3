/*
 * Converts solver records between the application's types and the library's, each kind in both
 * directions. Dimensions are copied as raw bytes, calibration data member by member, filter
 * parameters through one field table that both directions expand, and smoothing factors by name.
 * The functions keep no state and write straight into the caller's target, so a field left out
 * here would keep its old value there.
 */
#include "library_records.h"

#include <cstring>

namespace tlcore {
namespace solver {
namespace internal {
namespace {

// CopyDimensions copies these two types byte for byte, so they must agree in size. The check
// cannot see the order of the floats, which has to match as well.
static_assert(sizeof(::BodyDimensions) == sizeof(BoneDimensions), "same twelve floats");
// The tables below name 24 reals, 2 integers and 4 switches; at four bytes each that makes the
// 120. A field added to the library's record changes the size and stops the build.
static_assert(sizeof(KalmanParams) == 120, "the library's parameter record is 120 bytes");

// The parameter record field for field: application name, library name. One field a line, as
// the record lists them.
// clang-format off
#define TK_KALMAN_REALS(X)                \
  X(framePeriod, framePeriod)             \
  X(wERR, wERR)                           \
  X(aERR, aERR)                           \
  X(alpha, alpha)                         \
  X(dERR, dERR)                           \
  X(gERR, gERR)                           \
  X(damp, damp)                           \
  X(damp1, damp1)                         \
  X(c, c)                                 \
  X(g, g)                                 \
  X(covarianceStart, covarianceStart)     \
  X(tcrrr, tcrrr)                         \
  X(tol1, tol1)                           \
  X(tol2, tol2)                           \
  X(tol3, tol3)                           \
  X(atol, atol)                           \
  X(vtol, vtol)                           \
  X(KBodyX, KBodyX)                       \
  X(kBodyV, kBodyV)                       \
  X(kFeetX, kFeetX)                       \
  X(kFeetV, kFeetV)                       \
  X(kFeetZ, kFeetZ)                       \
  X(hipH, hipContactHeight)               \
  X(acmm, comAccThreshold)
#define TK_KALMAN_INTEGERS(X)             \
  X(frequency, frequency)                 \
  X(stick, stick)
// The two names differ in each row, so the pairing carries the meaning: massSwitch belongs to
// forcedContact, and exchanging library names between rows would still compile.
#define TK_KALMAN_SWITCHES(X)             \
  X(massSwitch, forcedContact)            \
  X(constrain, feetContacts)              \
  X(constrainHands, handContacts)         \
  X(constrainHip, hipContact)
// clang-format on

void CopyVector(const CkVec3& from, float (&to)[3]) {
  to[0] = from.x;
  to[1] = from.y;
  to[2] = from.z;
}

void CopyVector(const float (&from)[3], CkVec3& to) {
  to.x = from[0];
  to.y = from[1];
  to.z = from[2];
}

}  // namespace

void CopyDimensions(const ::BodyDimensions& from, BoneDimensions& to) {
  std::memcpy(static_cast<void*>(&to), &from, sizeof to);
}

void CopyDimensions(const BoneDimensions& from, ::BodyDimensions& to) {
  std::memcpy(static_cast<void*>(&to), &from, sizeof to);
}

void CopyCalibration(const ::CalibrationData& from, CalibrationData& to) {
  to.avatarIndex = from.avatarIndex;
  // The length is that of the target array, here and in the opposite direction, so the two name
  // arrays must be equally long.
  std::memcpy(to.name, from.avatarName, sizeof to.name);
  CopyDimensions(from.bodyDimensions, to.bodyDimensions);
  CopyVector(from.bodyForward, to.forwardDirection);
  CopyVector(from.bodyLeft, to.leftDirection);
  for (int b = 0; b < kStandardBoneCount; ++b) {
    CopyVector(from.primaryDirections[b], to.boneDirections[b]);
    CopyVector(from.secondaryDirections[b], to.boneLeftVectors[b]);
    CopyVector(from.tPoseAccelerations[b], to.accelerations[b]);
  }
}

void CopyCalibration(const CalibrationData& from, ::CalibrationData& to) {
  to.avatarIndex = from.avatarIndex;
  std::memcpy(to.avatarName, from.name, sizeof to.avatarName);
  CopyDimensions(from.bodyDimensions, to.bodyDimensions);
  CopyVector(from.forwardDirection, to.bodyForward);
  CopyVector(from.leftDirection, to.bodyLeft);
  for (int b = 0; b < kStandardBoneCount; ++b) {
    CopyVector(from.boneDirections[b], to.primaryDirections[b]);
    CopyVector(from.boneLeftVectors[b], to.secondaryDirections[b]);
    CopyVector(from.accelerations[b], to.tPoseAccelerations[b]);
  }
}

// The macros are undefined at the end because Narrow defines TK_COPY_INTEGER again for the
// opposite direction. A switch of 2 arrives as true and Narrow would then write 1, so a round trip
// does not keep the number.
void Widen(const KalmanParams& from, KalmanParameters& to) {
#define TK_WIDEN_REAL(app, lib) to.app = static_cast<double>(from.lib);
#define TK_COPY_INTEGER(app, lib) to.app = from.lib;
#define TK_WIDEN_SWITCH(app, lib) to.app = from.lib != 0;
  TK_KALMAN_REALS(TK_WIDEN_REAL)
  TK_KALMAN_INTEGERS(TK_COPY_INTEGER)
  TK_KALMAN_SWITCHES(TK_WIDEN_SWITCH)
#undef TK_WIDEN_REAL
#undef TK_COPY_INTEGER
#undef TK_WIDEN_SWITCH
}

// A double that came from Widen returns to the same float, while one set by the application may be
// rounded: 0.1 comes back from a later Widen as about 0.1000000015.
void Narrow(const KalmanParameters& from, KalmanParams& to) {
#define TK_NARROW_REAL(app, lib) to.lib = static_cast<float>(from.app);
#define TK_COPY_INTEGER(app, lib) to.lib = from.app;
#define TK_NARROW_SWITCH(app, lib) to.lib = from.app ? 1 : 0;
  TK_KALMAN_REALS(TK_NARROW_REAL)
  TK_KALMAN_INTEGERS(TK_COPY_INTEGER)
  TK_KALMAN_SWITCHES(TK_NARROW_SWITCH)
#undef TK_NARROW_REAL
#undef TK_COPY_INTEGER
#undef TK_NARROW_SWITCH
}

// The library keeps GlobalDisp, GlobalRot, HipDisp, FeetDisp, HipRot, FeetRot.
void Reorder(const SmoothFactors& from, SmoothFactor& to) {
  // Assigned by name, so the order of members in either record does not matter. What is called
  // other here is global in the library.
  to.hipDisp = from.rootPosition;
  to.feetDisp = from.feetPosition;
  to.globalDisp = from.otherPosition;
  to.hipRot = from.rootRotation;
  to.feetRot = from.feetRotation;
  to.globalRot = from.otherRotation;
}

void Reorder(const SmoothFactor& from, SmoothFactors& to) {
  to.otherPosition = from.globalDisp;
  to.otherRotation = from.globalRot;
  to.rootPosition = from.hipDisp;
  to.feetPosition = from.feetDisp;
  to.rootRotation = from.hipRot;
  to.feetRotation = from.feetRot;
}

}  // namespace internal
}  // namespace solver
}  // namespace tlcore
