// The solver's side of the filter: the per-frame inputs (control input, process noise, joint noise,
// joint targets), the filter step and the parameter record.
#include <cstring>
#include <thread>

#include "ck/base/quaternion.h"
#include "ck/solving/body_model.h"
#include "ck/solving/kalmansteps.h"

namespace ck {
namespace {

// The two segments of each joint, in the order the joint targets read them: the target of a
// chain joint is first's distal arm plus second's proximal arm.
constexpr int kJointFirst[kJointCount] = {0, 1,  2,  0,  4,  5,  7,  7,  7,  8,
                                          9, 11, 12, 13, 15, 16, 17, 18, 19, 20};
constexpr int kJointSecond[kJointCount] = {1,  2,  3,  4,  5,  6,  11, 17, 8,  9,
                                           10, 12, 13, 14, 16, 17, 18, 19, 20, 0};

// Accelerations read (0, 0, 1) g at rest; the control input is in m/s^2 with depth down.
constexpr double kGravity = -9.79;
// Scales the squared acceleration deviation (g^2) into (m/s^2)^2.
constexpr double kDeviationScale = 95.8441;
constexpr double kBadAccelerationFactor = 10000000.0;

float squaredLength(const Eigen::Vector3f& v) { return dot(v, v); }

}  // namespace

void Kalmansteps::BuildControlInput() {
  const double g = params_.g;
  for (int i = 0; i < kSegmentCount; ++i) {
    const Eigen::Vector3f a = vec3(globalAccelerations_[i]);
    const Eigen::Vector3f t =
        bodyModel_ != nullptr ? bodyModel_->TPoseAccelerations()[i] : Eigen::Vector3f{0, 0, 1};
    const float ux = a.x() - t.x();
    const float uy = a.y() - t.y();
    const float uz = static_cast<float>(static_cast<double>(a.z() - t.z()) + (1.0 - g));
    filter_.ControlInput()[3 * i] = kGravity * ux;
    filter_.ControlInput()[3 * i + 1] = kGravity * uy;
    filter_.ControlInput()[3 * i + 2] = kGravity * uz;
  }
}

void Kalmansteps::BuildProcessNoise() {
  const float dt = params_.framePeriod;
  const float dt2 = dt * dt;
  const float dt3 = dt2 * dt;
  const float dt4 = dt3 * dt;
  for (int i = 0; i < kSegmentCount; ++i) {
    const Eigen::Vector3f t =
        bodyModel_ != nullptr ? bodyModel_->TPoseAccelerations()[i] : Eigen::Vector3f{0, 0, 1};
    const float e = squaredLength(vec3(globalAccelerations_[i]) - t);
    double sigma = e * kDeviationScale * params_.dERR + params_.aERR;
    if (badAcceleration_[i] != 0) sigma *= kBadAccelerationFactor;
    filter_.ProcessNoise().coeffRef(2 * i, 2 * i) = dt4 * 0.25 * sigma;
    filter_.ProcessNoise().coeffRef(2 * i, 2 * i + 1) = dt3 * 0.5 * sigma;
    filter_.ProcessNoise().coeffRef(2 * i + 1, 2 * i) = dt3 * 0.5 * sigma;
    filter_.ProcessNoise().coeffRef(2 * i + 1, 2 * i + 1) = dt2 * sigma;
  }
}

void Kalmansteps::BuildJointNoise() {
  const float(*w)[3] = globalAngularRates_;
  for (int j = 0; j < kJointCount; ++j) {
    const int f = kJointFirst[j];
    const int s = kJointSecond[j];
    float l1, l2;
    switch (j) {
      case 6:  // the two shoulders meet at their inner ends
        l1 = lengths_.secondPart[7], l2 = lengths_.secondPart[11];
        break;
      case 7:
        l1 = lengths_.secondPart[7], l2 = lengths_.firstPart[17];
        break;
      case 8:
      case 9:
      case 10:
        l1 = lengths_.secondPart[s], l2 = lengths_.firstPart[f];
        break;
      case 14:
      case 15:
      case 16:
      case 17:
      case 18:
      case 19:
        l1 = lengths_.secondPart[f], l2 = lengths_.firstPart[s];
        break;
      default:  // legs (joint 3 included) and the left arm
        l1 = lengths_.firstPart[f], l2 = lengths_.secondPart[s];
        break;
    }
    const float lever = l1 * l1 + l2 * l2;
    const float spin = squaredLength(vec3(w[f])) + squaredLength(vec3(w[s]));
    filter_.JointNoise().coeffRef(2 * j, 2 * j) = static_cast<double>(lever) * params_.dERR;
    filter_.JointNoise().coeffRef(2 * j + 1, 2 * j + 1) =
        static_cast<double>(lever) * (static_cast<double>(spin) * params_.dERR + params_.wERR);
  }
}

void Kalmansteps::BuildJointTargets() {
  const auto v = [](const Eigen::Vector3f& a) { return Eigen::Vector3d(a.x(), a.y(), a.z()); };
  for (int j = 0; j < kJointCount; ++j) {
    const int f = kJointFirst[j];
    const int s = kJointSecond[j];
    Eigen::Vector3d position, velocity;
    switch (j) {
      case 0:  // right hip: half the hip vector to the right of the hips' lower point
        position = v(distalArm_[0]) + v(proximalArm_[1]) - hipVector_ / 2;
        velocity = v(distalArmVelocity_[0]) + v(proximalArmVelocity_[1]) - hipVectorVelocity_;
        break;
      case 3:
        position = v(distalArm_[0]) + v(proximalArm_[4]) + hipVector_ / 2;
        velocity = v(distalArmVelocity_[0]) + v(proximalArmVelocity_[4]) + hipVectorVelocity_;
        break;
      case 6:  // shoulders share their inner joint with each other and with Spine3's top
      case 7:
        position = v(proximalArm_[f]) - v(proximalArm_[s]);
        velocity = v(proximalArmVelocity_[f]) - v(proximalArmVelocity_[s]);
        break;
      default:
        position = v(distalArm_[f]) + v(proximalArm_[s]);
        velocity = v(distalArmVelocity_[f]) + v(proximalArmVelocity_[s]);
        break;
    }
    filter_.JointTargets().segment<3>(6 * j) = position;
    filter_.JointTargets().segment<3>(6 * j + 3) = velocity;
  }
}

void Kalmansteps::FilterStep() {
  if (bodyModel_ != nullptr) {
    const Eigen::Vector3f side =
        rotate(fromWxyz(quaternions_[kHips]), bodyModel_->SecondaryDirections()[kHips]);
    hipVector_ =
        Eigen::Vector3d(side.x(), side.y(), side.z()) * static_cast<double>(lengths_.hipWidth);
  }
  const Eigen::Vector3f w0 = vec3(globalAngularRates_[kHips]);
  hipVectorVelocity_ = 0.5 * Eigen::Vector3d(w0.x(), w0.y(), w0.z()).cross(hipVector_);

  BuildJointNoise();
  BuildControlInput();
  BuildProcessNoise();
  filter_.Predict(snapshot_.Work());
  BuildJointTargets();
  filter_.Correct(snapshot_.Work(), params_, pDamping_);
}

bool Kalmansteps::SetKalmanParams(const KalmanParams& p) {
  if (p.frequency <= 0) return false;
  if (p.frequency != params_.frequency) {
    params_.frequency = p.frequency;
    params_.framePeriod = 1.0f / static_cast<float>(p.frequency);
    std::this_thread::sleep_for(frequencyPause_);
    filter_.BuildTransition(params_);
    filter_.BuildControl(params_);
  }
  if (p.covarianceStart != params_.covarianceStart) {
    params_.covarianceStart = p.covarianceStart;
    filter_.ResetCovariance(params_);
  }
  std::memcpy(&params_, &p, sizeof params_);
  contacts_.RememberParams();
  return true;
}

bool Kalmansteps::SetFrequency(int hz) {
  if (hz <= 0) return false;
  // Frames in flight at another rate drain first; at the same rate there is nothing to wait for.
  if (hz != params_.frequency) std::this_thread::sleep_for(frequencyPause_);
  ApplyFrequency(hz);
  return true;
}

void Kalmansteps::ApplyFrequency(int hz) {
  params_.frequency = hz;
  params_.framePeriod = 1.0f / static_cast<float>(hz);
  filter_.BuildTransition(params_);
  filter_.BuildControl(params_);
}

}  // namespace ck
