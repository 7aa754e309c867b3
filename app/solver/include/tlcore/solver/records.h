// Records that the application exchanges with the solver library, in the application's own form.
// The library's own records stay behind the facade; only the data frames and the prop record are
// passed through by pointer, so they are merely declared here.
#pragma once

#include <cstdint>

struct _tagBVH_PIPE_DATA_FRAME;
struct _tagQVX_PIPE_DATA_FRAME;
struct PropData;

namespace tlcore {
namespace solver {

using ::_tagBVH_PIPE_DATA_FRAME;
using ::_tagQVX_PIPE_DATA_FRAME;
using ::PropData;

constexpr int kStandardBoneCount = 167;

// Twelve body lengths in metres, in the library's order; copied whole in both directions.
struct BoneDimensions {
  float head = 0;
  float neck = 0;
  float body = 0;
  float shoulderWidth = 0;
  float upperArm = 0;
  float forearm = 0;
  float palm = 0;
  float hipWidth = 0;
  float upperLeg = 0;
  float lowerLeg = 0;
  float heelHeight = 0;
  float footLength = 0;
};
static_assert(sizeof(BoneDimensions) == 48, "the library's body-dimension record is 48 bytes");

// One avatar's calibration, field for field as the library keeps it.
struct CalibrationData {
  std::int32_t avatarIndex = 0;
  char name[64] = {};
  BoneDimensions bodyDimensions;
  float forwardDirection[3] = {};
  float leftDirection[3] = {};
  float boneDirections[kStandardBoneCount][3] = {};
  float boneLeftVectors[kStandardBoneCount][3] = {};
  float accelerations[kStandardBoneCount][3] = {};
};

// One actor's Kalman, contact and centre-of-mass parameters in double precision. The library keeps
// the same thirty values in single precision, in this order; the defaults are the library's.
struct KalmanParameters {
  double framePeriod = 1.0 / 96.0;  // seconds
  double wERR = 0.3;
  double aERR = 196.03;
  double alpha = 5.0;
  double dERR = 0.0076;
  double gERR = 0.73028;
  double damp = 1.0;
  double damp1 = 1.0;
  double c = 1.326665;
  double g = 1.0;
  double covarianceStart = 0.001;
  std::int32_t frequency = 96;  // Hz
  std::int32_t stick = 0;
  double tcrrr = 0.0;  // ground height, metres
  double tol1 = -0.04;
  double tol2 = -0.02;
  double tol3 = 0.013;
  double atol = -0.04;
  double vtol = 0.4;
  double KBodyX = 0.65;
  double kBodyV = 0.13;
  double kFeetX = 0.896;
  double kFeetV = 0.896;
  double kFeetZ = 0.65;
  double hipH = 1.2;  // metres
  double acmm = 0.8;  // centre-of-mass acceleration threshold, g
  bool massSwitch = true;
  bool constrain = true;       // feet contacts
  bool constrainHands = true;  // hand contacts
  bool constrainHip = false;   // hip contact
};

// Smoothing window lengths in frames, in the application's order (the library orders them
// differently; the facade reorders).
struct SmoothFactor {
  std::int32_t hipDisp = 0;
  std::int32_t feetDisp = 0;
  std::int32_t globalDisp = 0;
  std::int32_t hipRot = 0;
  std::int32_t feetRot = 0;
  std::int32_t globalRot = 0;
};

// One contact bone of a solved frame, as the contact editor shows it.
struct ContactState {
  std::int32_t joint = 0;            // contact bone 0, 3, 6, 10 or 14
  std::int32_t invertedContact = 0;  // 1 while the bone is not in contact
  bool edited = false;               // the user edited this contact
};
static_assert(sizeof(ContactState) * 5 == 60, "five contact states fill a 60-byte block");

}  // namespace solver
}  // namespace tlcore
