// The output sequence of one solved frame, in its fixed order. Steps whose work belongs to other
// parts of the library (stored frames, foot lock, bone transforms, BVH, props, player) are
// separate methods so that each fills in its own place.
#include <algorithm>
#include <cstdio>

#include "ck/base/quaternion.h"
#include "ck/output/output_texts.h"
#include "ck/session/action_text.h"
#include "ck/session/avatar.h"
#include "ck/session/multi_avatar_manager.h"

namespace ck {
namespace {

constexpr int kBodySwingBone = 18;  // Spine2
constexpr std::uint32_t kBodySwingInterval = 20;

// Suit type 1 mounts its sensors turned a quarter turn about z against the gesture detectors.
Eigen::Vector3f gestureAxes(const float v[3], bool quarterTurn) {
  return quarterTurn ? Eigen::Vector3f(v[1], -v[0], v[2]) : Eigen::Vector3f(v[0], v[1], v[2]);
}

}  // namespace

void Avatar::OnCalculatedFrame(CalculatedFrame* frame) {
  lastQuaternions_ = frame->quaternions;
  lastAccelerations_ = frame->accelerations;
  lastAngularRates_ = frame->angularRates;
  lastInputInSavedState_ = false;

  const ManagerSwitches& switches = manager_.Switches();
  if (switches.silentReplay.load() != 0) {
    CaptureIntegralState();
    return;
  }
  if (switches.preCalculating.load() != 0) {
    StoreFrame(frame);
    return;
  }
  const int mode = combinationMode_.load();
  const bool solved = mode == kFullBody || mode == kLowerBody;
  if (solved) UpdateStoredFrame(frame);
  if (outputsSuppressed_ != 0) return;

  if (switches.footLock.load() != 0 && solved) UpdateFootLock(frame);
  if (mode == kFullBody) ComputeCentreOfMass(frame);
  UpdateBoneTransforms(frame);
  if (!solved) StateFromJointPositions(frame);
  EmitContactData(frame);
  EmitCentreOfMassText(&frame->centreOfMass.x());
  EmitCalculationFrame(frame);
  if (switches.actionRecognition.load() != 0) EmitBodySwingAndGestures(frame);
  lastFrame_ = frame;

  const CallbackPair<CalculatedNotifyCallback>& notify = manager_.Callbacks().calculatedNotify;
  if (notify) {
    // The client finishes the frame with CkPostProcess.
    notify.function(notify.userData, index_, frame->frameIndex);
    return;
  }
  ConvertBvhFrame(frame);
  PostProcessFrame(frame->frameIndex);
  UpdatePropTrackers(frame);
  EmitPropData(frame);
  UpdatePlayer(frame);
}

void Avatar::UpdateFootLock(CalculatedFrame* frame) {
  // A smoothed frame lags the solver, so its feet cannot be put back onto the held points.
  if (solver_->GetSmoothingFilter()->Enabled() != 0) return;
  footLock_->Update(*frame);
}

void Avatar::ComputeCentreOfMass(CalculatedFrame* frame) {
  if (frame->state == nullptr) return;
  frame->centreOfMass = converter_.ToOutputPosition(massTable_.CentreOfMass(frame->state),
                                                    solver_->Lengths().hipHeight);
}

void Avatar::UpdateBoneTransforms(CalculatedFrame* frame) {
  if (frame->globalQuaternions == nullptr) return;
  boneTransforms_.ApplyCalibrationReference(frame->globalQuaternions);
  boneTransforms_.ComputeLocal();
}

void Avatar::StateFromJointPositions(CalculatedFrame* frame) {
  // Without a solve the body is laid out from its bone rotations and lengths alone.
  const float(*local)[4] = boneTransforms_.Local();
  const float(*global)[4] = boneTransforms_.Global();
  auto place = [&](auto&& self, BvhJointNode& node) -> void {
    const bool downward = node.bone == kHips || (node.bone >= kHead && node.bone <= kSpine);
    Eigen::Vector3f v =
        rotate(fromWxyz(local[node.bone]), Eigen::Vector3f{downward ? -1.0f : 1.0f, 0, 0}) *
        node.length;
    if (const BvhJointNode* parent = node.Parent()) {
      v = rotate(fromWxyz(global[parent->bone]), v);
      if (node.bone != kRightUpLeg && node.bone != kLeftUpLeg) v += parent->worldPosition;
    }
    node.worldPosition = v;
    for (int i = 0; i < node.ChildCount(); ++i) self(self, *node.Child(i));
  };
  place(place, *skeleton_);
  if (frame->state == nullptr) return;
  std::fill(frame->state, frame->state + kStateSize, 0.0);
  for (int segment = 0; segment < kSegmentCount; ++segment) {
    const BvhJointNode* joint = FindBvhJoint(skeleton_.get(), segment);
    if (joint == nullptr) continue;
    frame->state[6 * segment] = joint->worldPosition.x();
    frame->state[6 * segment + 1] = joint->worldPosition.y();
    frame->state[6 * segment + 2] = joint->worldPosition.z();
  }
}

void Avatar::EmitBodySwingAndGestures(CalculatedFrame* frame) {
  const ManagerCallbacks& callbacks = manager_.Callbacks();
  if (callbacks.bodySwing && manager_.NextBodySwingCount() % kBodySwingInterval == 0) {
    const Eigen::Vector3f swing = normalized(solver_->DistalArm(kBodySwingBone));
    const float vector[3] = {swing.x(), swing.y(), swing.z()};
    char text[kOutputTextCapacity];
    FormatBodySwingText(text, sizeof text, index_, kBodySwingBone, vector);
    callbacks.bodySwing.function(callbacks.bodySwing.userData, index_, text);
  }

  if (!callbacks.actionRecognition || frame->angularRates == nullptr ||
      frame->accelerations == nullptr) {
    return;
  }
  const bool quarterTurn = manager_.SensorSuitType() == 1;
  Eigen::Vector3f rates[GestureRecogniser::kSegmentCount];
  setZero(rates);
  Eigen::Vector3f accelerations[GestureRecogniser::kSegmentCount];
  setZero(accelerations);
  for (int s = 0; s < GestureRecogniser::kSegmentCount; ++s) {
    rates[s] = gestureAxes(frame->angularRates[s], quarterTurn);
    accelerations[s] = gestureAxes(frame->accelerations[s], quarterTurn);
  }
  GestureResult result;
  gestures_.Recognize(result, index_, rates, accelerations);
  if (result.gesture == 0) return;
  const Eigen::Vector3f position = converter_.GetBonePosition(result.segment);
  const Eigen::Vector3f side = converter_.GetSecondBoneVector(std::max(result.segment - 1, 0));
  result.position[0] = position.x();
  result.position[1] = position.y();
  result.position[2] = position.z();
  result.boneVector[0] = side.x();
  result.boneVector[1] = side.y();
  result.boneVector[2] = side.z();
  FormatActionText(result, gestures_.TextBuffer(), GestureRecogniser::kTextCapacity);
  callbacks.actionRecognition.function(callbacks.actionRecognition.userData, index_,
                                       gestures_.TextBuffer());
}

void Avatar::ConvertBvhFrame(CalculatedFrame* frame) {
  converter_.ConvertFrame(reinterpret_cast<const double(*)[6]>(frame->state),
                          frame->globalQuaternions);
}

}  // namespace ck
