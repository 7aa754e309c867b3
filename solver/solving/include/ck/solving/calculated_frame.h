// The solver's output record of one frame.
#pragma once

#include <cstdint>

#include "ck/base/vector_math.h"

namespace ck {

class StoredFrame;

// All pointers refer to arrays owned by the solver (or, for a stored frame of a recording, by
// that frame) and stay valid until the next solve.
struct CalculatedFrame {
  std::int32_t frameIndex = 0;
  float (*quaternions)[4] = nullptr;           // the solver's copy of the 167 input quaternions
  float (*accelerations)[3] = nullptr;         // 167 input accelerations, g
  float (*angularRates)[3] = nullptr;          // 167 input angular rates, rad/s
  float (*globalQuaternions)[4] = nullptr;     // the 167 quaternions used (smoothed when smoothing)
  float (*globalAccelerations)[3] = nullptr;   // accelerations in the solver frame
  float (*globalAngularRates)[3] = nullptr;    // angular rates in the solver frame
  double* state = nullptr;                     // 126 values (smoothed when smoothing)
  double* covariance = nullptr;                // 42 x 42, column order
  float (*jointStarts)[3] = nullptr;           // 23 joint positions, depth 0 at the ground
  float (*jointEnds)[3] = nullptr;             // 23 joint positions
  std::uint32_t contactFlags = 0;              // bit b: contact bone b touches
  std::uint32_t computedContactFlags = 0;      // stored frames: what detection gave unedited bones
  Eigen::Vector3f* leftFootPoints = nullptr;   // 10 sole points of foot 6
  Eigen::Vector3f* rightFootPoints = nullptr;  // 10 sole points of foot 3
  std::int32_t leftFootContactPoint = 0;
  std::int32_t rightFootContactPoint = 0;
  std::uint32_t editedContacts = 0;  // bit b: bone b's contact came from an override
  Eigen::Vector3f centreOfMass =
      Eigen::Vector3f::Zero();  // written by the avatar (zero from the solver)

  // Copies every array that src has into dst's own arrays. full adds the joints, the contact
  // flags and edit marks of the contact bones, the feet and the centre of mass. frameIndex and
  // the computed contact flags stay dst's.
  static void CopyFrom(StoredFrame* dst, const CalculatedFrame* src, bool full);
};

constexpr int kStateSize = 126;  // per segment a position triple, then a velocity triple
constexpr int kCovarianceSide = 42;
constexpr int kPublishedJointCount = 23;
constexpr int kFootPointCount = 10;

}  // namespace ck
