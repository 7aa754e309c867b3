// The solver's run of an avatar: the motion solver and what it keeps between frames (integral
// state, the last input frame, contacts, smoothing, foot lock), and the frames that are not solved.
#pragma once

#include <memory>

#include "CkLib/ck_solver.h"
#include "ck/base/vector_math.h"
#include "ck/solving/calculated_frame.h"
#include "ck/solving/foot_lock.h"
#include "ck/solving/kalmansteps.h"
#include "ck/solving/segment_mass_table.h"
#include "ck/solving/stored_frame.h"

namespace ck {

class Avatar;
class MultiAvatarManager;

class AvatarSolving final {
 public:
  AvatarSolving(Avatar& avatar, MultiAvatarManager& manager);
  ~AvatarSolving();
  AvatarSolving(const AvatarSolving&) = delete;
  AvatarSolving& operator=(const AvatarSolving&) = delete;

  const Kalmansteps& Solver() const { return *solver_; }

  void ResetFootLock() { footLock_->Reset(); }
  void EnableClimbContact(int on);
  void ResetClimbContact();
  // Contact bones 0, 3, 6, 10 and 14: the last frame's state, -1 for any other bone.
  int GetPrevFrameContactState(int bone) const;
  // Contact bones only: 0, or error 21 for any other bone.
  int SetNextFrameContactState(int bone, int state);
  Eigen::Vector3f GetDisplacementError(int segment) const {
    return solver_->Contacts().DisplacementCorrection(segment);
  }

  // Hips back at the origin, feet free: the solver, the BVH root and the foot lock.
  void ZeroOutPosition();
  void ZeroOutSolverPosition(const Eigen::Vector3f& offset);
  void SetSolverStateVector(const double values[]);

  void EnableSmoothing(int on);
  void ResetSmoothing();
  int IsSmoothingEnabled();
  void SetSmoothWindows(const SmoothingFilter::Windows& windows);
  SmoothingFilter::Windows GetSmoothWindows();

  void ClearIntegralState();
  // The last input frame and the solver's state into record / back out of it.
  void CaptureIntegralState(IntegralState* record);
  void RestoreIntegralState(const IntegralState* record);
  int IntegralStateVersion() const { return solver_->Snapshot().Version(); }
  void SetIntegralStateVersion(int version) { solver_->SetIntegralStateVersion(version); }
  // The solver state recorded with a raw file, restored before its first frame.
  const IntegralState& SavedIntegralState() const { return integralState_; }
  void SetSavedIntegralState(const IntegralState& state) { integralState_ = state; }
  void RestoreSavedIntegralState() { RestoreIntegralState(&integralState_); }
  // The solver's root position and integral state (into a zeroed record), read under the frame
  // mutex so that a recording started from the client's thread never sees half a frame.
  void CaptureSolverSnapshot(Eigen::Vector3f* rootPosition, IntegralState* state);

  // One parsed half-frame (from the input): solved in the solved modes, passed on as it is in the
  // others.
  void Run(int halfFrameId, const float (*quaternions)[4], const float (*accelerations)[3],
           const float (*gyros)[3]);

  // For the outputs' sequence of a frame.
  const SegmentMassTable& Masses() const { return massTable_; }
  // The input of the frame being output, kept for the integral state.
  void NoteFrameInput(const CalculatedFrame& frame);
  void CaptureIntegralState() { CaptureIntegralState(&integralState_); }
  // The frame lives in the solver or here, not in the stored frames.
  bool OwnsFrame(const CalculatedFrame* frame) const;
  // The held feet of a solved frame go back onto their points.
  void UpdateFootLock(const CalculatedFrame& frame) { footLock_->Update(frame); }

  // The solver's parameters and body (for the settings and calibration roles).
  void SetBodyDimensions(const BodyDimensions& dims);
  void SetPartLengths(const PartLengths& lengths);
  void SetKalmanParams(const KalmanParams& params);
  // The parameters in place, for settings that change some of their fields.
  KalmanParams* GetKalmanParams() { return solver_->GetKalmanParams(); }
  void SetFrequency(int hz);
  void SetMagneticImmuneLevel(int level);
  void SetStepConstraint(float level);
  void SetPDamping(float value);
  void SetSpineFactors(float factorA, float factorB);
  // After the body model's calibration changed.
  void ApplyCalibration();

  // Stored frames of a recording (for the stored-frames role), each under the frame road lock.
  // Its input is gone with the frames.
  void ForgetFrameInput();
  void ClearContactOverrides();
  void RestoreFrameState(const CalculatedFrame* frame);
  // Re-solves a stored frame from its input (laid out in `input`) without output.
  void SolveStoredFrame(StoredFrame* stored, const CalculatedFrame& input);
  void ApplyContactEdits(const CalculatedFrame* frame);
  // While set, contacts are taken from the frames being re-solved.
  void SetResolvingContacts(bool on);
  // Solves a stored frame's input with every output.
  void SolveAndNotify(int frameIndex, const float (*quaternions)[4],
                      const float (*accelerations)[3], const float (*gyros)[3]);
  void PlaceFeetFromState(const double* state);

 private:
  // The avatar hands the solver's frames to its outputs once both exist.
  friend class Avatar;

  Kalmansteps& Machine() { return *solver_; }
  // Builds the record of a frame that is not solved (arm-only and upper-body modes).
  CalculatedFrame* SensorOnlyFrame(int halfFrameId, const float (*quaternions)[4],
                                   const float (*accelerations)[3], const float (*gyros)[3]);
  // Whether the contacts of a replayed recording's stored frames replace detection.
  static bool ContactsFromStoredFrames(const void* context);

  Avatar& avatar_;
  MultiAvatarManager& manager_;
  SegmentMassTable massTable_;
  std::unique_ptr<Kalmansteps> solver_;
  std::unique_ptr<FootLock> footLock_;
  // The solver state saved with a raw recording and restored before its first frame.
  IntegralState integralState_{};
  const float (*lastQuaternions_)[4] = nullptr;
  const float (*lastAccelerations_)[3] = nullptr;
  const float (*lastAngularRates_)[3] = nullptr;
  // The last input is the one in integralState_ (restored from a saved state), not a frame's.
  bool lastInputInSavedState_ = false;
  // The record behind frames that are not solved; owned here so that the last frame outlives
  // the call that made it.
  CalculatedFrame sensorOnlyFrame_;
};

}  // namespace ck
