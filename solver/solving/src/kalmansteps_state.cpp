// The solver's operations on its accumulated state: each changes the estimate through the
// snapshot, then brings the feet (and where needed the input geometry) in line with it.
#include "ck/solving/kalmansteps.h"

namespace ck {

// Returns the estimate to the starting pose while keeping the parameters, lengths and body model.
// The feet, contacts and smoothing are reset even before Initialize has run. The helpers called
// here must not lock mutex_, which is already held.
void Kalmansteps::ClearIntegralState() {
  std::lock_guard<std::mutex> lock(mutex_);
  smoothing_.Reset();
  leftFoot_.Reset();
  rightFoot_.Reset();
  contacts_.Clear();
  if (!filter_.Allocated()) return;  // not initialised: nothing accumulated yet
  filter_.ClearWork();
  filter_.BuildTransition(params_);
  filter_.BuildControl(params_);
  filter_.BuildJoints();
  filter_.ResetCovariance(params_);
  WriteInitialState();
}

int Kalmansteps::GetIntegralState(IntegralState* record) const {
  return snapshot_.Capture(params_, filter_.Covariance(), record);
}

// The segment arms, their velocities and the foot points are derived again from the restored input
// and state, in the order RunPipeline uses, but without a filter step.
void Kalmansteps::SetIntegralState(const IntegralState* record) {
  RecordedInput input;
  snapshot_.Restore(record, filter_.Covariance(), &input);
  SetSensorFrame(input.quats, input.acc, input.rates);
  ComputeSegmentArms(quaternions_);
  ComputeArmVelocities(globalAngularRates_);
  PlaceFeet(snapshot_.Current().data());
  leftFoot_.Update();
  rightFoot_.Update();
}

// State and covariance are restored in any case; the input geometry follows only if all three
// sensor arrays are present.
void Kalmansteps::RestoreFrameState(const CalculatedFrame* frame) {
  snapshot_.RestoreFrame(frame, filter_.Covariance());
  if (frame->quaternions != nullptr && frame->accelerations != nullptr &&
      frame->angularRates != nullptr) {
    ReloadFrameInput(snapshot_.Current().data(), frame->quaternions, frame->accelerations,
                     frame->angularRates);
  }
}

// A vector of the wrong size is ignored without notice.
void Kalmansteps::UpdateXt(const Eigen::VectorXd& values) {
  if (values.size() != kStateSize) return;
  std::lock_guard<std::mutex> lock(mutex_);
  snapshot_.Replace(values);
  PlaceFeet(values.data());
  leftFoot_.Update();
  rightFoot_.Update();
}

void Kalmansteps::ZeroOutPosition(const Eigen::Vector3f& offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Smoothing history from before the shift would otherwise be mixed with positions after it.
  smoothing_.Reset();
  snapshot_.ZeroOut(offset);
  rightFoot_.MakeVelocitiesRelative();
  leftFoot_.MakeVelocitiesRelative();
  // Places the feet from the shifted state, after their velocities were made relative.
  PlaceFeet(snapshot_.Work().data());
  leftFoot_.Update();
  rightFoot_.Update();
}

void Kalmansteps::ApplyContactEdits(const CalculatedFrame* frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  contacts_.ApplyContactEdits(frame);
}

}  // namespace ck
