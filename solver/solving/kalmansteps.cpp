/*
 * Turns each bone's acceleration and angular rate by that bone's orientation into the solver frame
 * and publishes a CalculatedFrame that points at this object's own arrays. SolveAndNotify runs
 * SolveFrame, which copies the input and passes the copy to SetSensorFrame, and then hands the
 * frame to the delegate. Those arrays are reused, so a published frame keeps its values only until
 * the next one is taken.
 */
#include "solving/kalmansteps.h"

#include <cstring>

#include "core/quaternion.h"
#include "solving/body_dimensions.h"
#include "solving/kalman_params.h"

namespace ck {

Kalmansteps::Kalmansteps() { setDefaultKalmanParams(params_); }

Kalmansteps::~Kalmansteps() = default;

int Kalmansteps::Initialize() {
  for (int b = 0; b < kBoneCount; ++b) {
    Quaternion::Identity(input_[b]);
    Quaternion::Identity(quaternions_[b]);
  }
  // Replaces whatever frequency the parameters held, so other rates have to be set after
  // Initialize.
  SetFrequency(96);
  return 1;
}

void Kalmansteps::SetKalmanParams(const KalmanParams& params) { params_ = params; }

void Kalmansteps::SetFrequency(int hz) {
  // A rate of 0 would divide by zero below; the old rate and period stay. 96 Hz gives about 0.0104
  // s.
  if (hz <= 0) return;
  params_.frequency = hz;
  params_.framePeriod = 1.0f / static_cast<float>(hz);
}

void Kalmansteps::SetBodyDimensions(const BodyDimensions& dims) {
  std::memset(firstPart, 0, sizeof firstPart);
  std::memset(secondPart, 0, sizeof secondPart);
  toSegmentLengths(dims, firstPart, secondPart, &hipWidth, &heelHeight, &hipHeight);
}

void Kalmansteps::ApplyCalibration() {}

void Kalmansteps::ClearIntegralState() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::memset(state_, 0, sizeof state_);
}

void Kalmansteps::SolveAndNotify(int frameIndex, const float (*quats)[4], const float (*acc)[3],
                                 const float (*rates)[3]) {
  SolveFrame(frameIndex, quats, acc, rates);
  if (delegate_ != nullptr) delegate_->OnCalculatedFrame(&frame_);
}

int Kalmansteps::SolveFrame(int frameIndex, const float (*quats)[4], const float (*acc)[3],
                            const float (*rates)[3]) {
  // The three copies read kBoneCount rows each, so the caller must hand over full arrays.
  std::memcpy(input_, quats, sizeof input_);
  std::memcpy(inputAccelerations_, acc, sizeof inputAccelerations_);
  std::memcpy(inputAngularRates_, rates, sizeof inputAngularRates_);
  SetSensorFrame(input_, inputAccelerations_, inputAngularRates_);

  frame_ = CalculatedFrame{};
  frame_.frameIndex = frameIndex;
  frame_.quaternions = input_;
  frame_.accelerations = inputAccelerations_;
  frame_.angularRates = inputAngularRates_;
  frame_.globalQuaternions = quaternions_;
  frame_.globalAccelerations = GlobalAccelerations();
  frame_.globalAngularRates = GlobalAngularRates();
  frame_.state = state_;
  frame_.covariance = covariance_;
  return 0;
}

void Kalmansteps::SetSensorFrame(const float (*quats)[4], const float (*acc)[3],
                                 const float (*rates)[3]) {
  // Writes the arrays that an earlier published frame points at, so that frame's solver-frame
  // values change too.
  for (int b = 0; b < kBoneCount; ++b) {
    std::memcpy(quaternions_[b], quats[b], sizeof quaternions_[b]);
    globalAccelerations_[b] = Quaternion::Rotate(quats[b], Vec3(acc[b][0], acc[b][1], acc[b][2]));
    globalAngularRates_[b] =
        Quaternion::Rotate(quats[b], Vec3(rates[b][0], rates[b][1], rates[b][2]));
  }
}

}  // namespace ck
