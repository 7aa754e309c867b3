#include "ck/input/raw_data_parse.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "ck/base/bone_topology.h"
#include "ck/input/device_packet.h"
#include "ck/input/sensor_binding_table.h"

namespace ck {
namespace {

// Per hand: thumb 2 and 3, then for index, middle, ring and pinky segments 1, 2 and 3.
struct HandFingers {
  int thumb2, thumb3;
  int fingers[4][3];
};
constexpr HandFingers kHands[2] = {
    {26, 27, {{30, 31, 32}, {35, 36, 37}, {40, 41, 42}, {45, 46, 47}}},
    {57, 58, {{61, 62, 63}, {66, 67, 68}, {71, 72, 73}, {76, 77, 78}}},
};

// The bones that every fill writes, whatever the binding, and that no fill reads (see PlanFill):
// Spine, Spine1, Spine3, the neck, thumb 1 and the in-hand bones, and the third
// segments of the fingers. What a half holds there never reaches the current frame, so a frame
// change does not refill them.
BoneSet alwaysFilledBones() {
  BoneSet set;
  for (int bone : {kSpine1, kSpine3, kSpine, kNeck}) set.Add(bone);
  for (int bone : kRightFingerRoots) set.Add(bone);
  for (int bone : kLeftFingerRoots) set.Add(bone);
  for (const HandFingers& hand : kHands) {
    for (const auto& finger : hand.fingers) set.Add(finger[2]);
  }
  return set;
}

const BoneSet kAlwaysFilledSet = alwaysFilledBones();

}  // namespace

void BoneSampleFrame::Reset() {
  for (int b = 0; b < kBoneCount; ++b) {
    quaternions[b][0] = 1.0f;
    quaternions[b][1] = quaternions[b][2] = quaternions[b][3] = 0.0f;
  }
  std::memset(accelerations, 0, sizeof accelerations);
  std::memset(angularRates, 0, sizeof angularRates);
}

void BoneSampleFrame::CopyBone(int to, const BoneSampleFrame& from, int fromBone) {
  std::memcpy(quaternions[to], from.quaternions[fromBone], sizeof quaternions[to]);
  std::memcpy(accelerations[to], from.accelerations[fromBone], sizeof accelerations[to]);
  std::memcpy(angularRates[to], from.angularRates[fromBone], sizeof angularRates[to]);
}

void BoneSet::AddAll() {
  Clear();
  for (int b = 0; b < kBoneCount; ++b) Add(b);
}

RawDataParse::RawDataParse() {
  ResetLastGoodQuaternions(lastGood_);
  Reset();
}

RawDataParse::~RawDataParse() { Reset(); }

void RawDataParse::Reset() {
  frameId_ = -1;
  MarkAllLost();
  halfA_.Reset();
  halfB_.Reset();
  current_.Reset();
  apart_.Clear();
}

void RawDataParse::SetState(const float quats[][4], const float acc[][3], const float gyro[][3]) {
  for (BoneSampleFrame* frame : {&halfA_, &halfB_, &current_}) {
    std::memcpy(frame->quaternions, quats, sizeof frame->quaternions);
    std::memcpy(frame->accelerations, acc, sizeof frame->accelerations);
    std::memcpy(frame->angularRates, gyro, sizeof frame->angularRates);
  }
  apart_.Clear();
}

void RawDataParse::OnRawPacket(const std::uint8_t* packet, int bone) {
  if (!isValidBone(bone) || scaleTable_ == nullptr) return;
  const std::uint8_t sensorId = packet[kSensorIdOffset];
  DecodeSensorPayload(lastGood_, sensorId, packet + kPayloadOffset, scratch_);

  const int packetFrameId = packet[kFrameIdOffset];
  if (frameId_ == -1) frameId_ = packetFrameId;
  // Any other id ends the frame, also a late packet of an older one.
  if (packetFrameId != frameId_) {
    FinishFrame();
    frameId_ = packetFrameId;
    MarkAllLost();
  }

  BoneSampleFrame* halves[2] = {&halfA_, &halfB_};
  for (int s = 0; s < 2; ++s) {
    BoneSampleFrame& half = *halves[s];
    std::memcpy(half.quaternions[bone], scratch_[s].quaternion, sizeof half.quaternions[bone]);
    rawSampleToUnits(*scaleTable_, bone, scratch_[s].rawAcceleration, scratch_[s].rawAngularRate,
                     half.accelerations[bone], half.angularRates[bone]);
  }
  if (lost_[bone]) {
    lost_[bone] = false;
    received_[receivedCount_++] = static_cast<std::uint8_t>(bone);
    receivedSet_.Add(bone);
  }
}

void RawDataParse::MarkAllLost() {
  std::fill(std::begin(lost_), std::end(lost_), true);
  receivedCount_ = 0;
  receivedSet_.Clear();
}

void RawDataParse::RefillLostBones() {
  apart_.Without(receivedSet_).Without(kAlwaysFilledSet).ForEach([this](int b) {
    halfA_.CopyBone(b, current_, b);
    halfB_.CopyBone(b, current_, b);
  });
  // Now the halves differ from the current frame only at the bones that sent (and at the bones
  // every fill overwrites).
  apart_ = receivedSet_;
}

void RawDataParse::FinishFrame() {
  // A sensor that sent nothing in this frame repeats what was handed on last.
  RefillLostBones();
  if (!CanHandOver()) return;
  // Each half differs from the current frame only at the bones that sent, and at the bones
  // filled from their neighbours for the half before; only those are copied.
  const int id = frameId_;
  const BoneSampleFrame& first = halfFrequency_ ? halfB_ : halfA_;
  for (int i = 0; i < receivedCount_; ++i) current_.CopyBone(received_[i], first, received_[i]);
  FillUnboundBonesOfCurrent();
  if (!halfFrequency_) {
    const BoneSet apartBefore = apart_;
    HandOver(2 * id);
    if (FillPlanHolds() && fillOverwritesTargets_ && apart_ == apartBefore) {
      // The filled bones are written again before anything reads them (and the receiver has
      // changed neither the binding nor the current frame).
      for (int i = 0; i < receivedCount_; ++i)
        current_.CopyBone(received_[i], halfB_, received_[i]);
    } else {
      apart_.ForEach([this](int b) { current_.CopyBone(b, halfB_, b); });
    }
    FillUnboundBonesOfCurrent();
  }
  HandOver(2 * id + 1);
}

void RawDataParse::EmitBufferedFrames() {
  if (CanHandOver()) HandOverHalves();
}

void RawDataParse::HandOverHalves() {
  const int id = frameId_;
  if (!halfFrequency_) {
    FillUnboundBones(halfA_);
    HandOver(2 * id);
  }
  FillUnboundBones(halfB_);
  HandOver(2 * id + 1);
}

void RawDataParse::EmitCurrentFrame() {
  FillUnboundBones(current_);
  if (CanHandOver()) HandOver(frameId_);
}

void RawDataParse::PushSensorSample(int frameId, const float quat[4], const std::int16_t acc[3],
                                    const std::int16_t gyro[3], int bone) {
  if (!isValidBone(bone) || scaleTable_ == nullptr) return;
  frameId_ = frameId;
  apart_.Add(bone);
  std::memcpy(current_.quaternions[bone], quat, sizeof current_.quaternions[bone]);
  RawToAcceleration(*scaleTable_, bone, acc, current_.accelerations[bone]);
  RawToAngularVelocity(*scaleTable_, bone, gyro, current_.angularRates[bone]);
}

bool RawDataParse::CanHandOver() const {
  return receiver_ != nullptr && (feeding_ == nullptr || feeding_->load() == 0);
}

void RawDataParse::HandOver(int frameId) {
  receiver_->OnRawPackParsed(frameId, current_.quaternions, current_.accelerations,
                             current_.angularRates);
}

bool RawDataParse::IsUnbound(int bone) const {
  return bindingTable_ == nullptr || !bindingTable_->HasSensor(bone);
}

void RawDataParse::FillUnboundBones(const BoneSampleFrame& half) {
  if (&half != &current_) {
    std::memcpy(&current_, &half, sizeof current_);
    // The halves are no longer known to equal the current frame anywhere.
    apart_.AddAll();
  }
  FillUnboundBonesOfCurrent();
}

bool RawDataParse::FillPlanHolds() const {
  return fillPlanned_ && fillTable_ == bindingTable_ &&
         (bindingTable_ == nullptr || bindingTable_->Stamp() == fillStamp_);
}

void RawDataParse::FillUnboundBonesOfCurrent() {
  if (!FillPlanHolds()) PlanFill();
  // CopyBone within the current frame, with the offsets worked out when the fill was planned.
  auto* quaternions = reinterpret_cast<unsigned char*>(current_.quaternions);
  auto* accelerations = reinterpret_cast<unsigned char*>(current_.accelerations);
  auto* rates = reinterpret_cast<unsigned char*>(current_.angularRates);
  constexpr std::size_t kQuaternion = sizeof current_.quaternions[0];
  constexpr std::size_t kVector = sizeof current_.accelerations[0];
  const int count = fillStepCount_;
  for (int i = 0; i < count; ++i) {
    const FillStep step = fillSteps_[i];
    std::memcpy(quaternions + kQuaternion * step.to, quaternions + kQuaternion * step.from,
                kQuaternion);
    std::memcpy(accelerations + step.toVector, accelerations + step.fromVector, kVector);
    std::memcpy(rates + step.toVector, rates + step.fromVector, kVector);
  }
  apart_ |= fillTargets_;
}

void RawDataParse::PlanFill() {
  fillStepCount_ = 0;
  fillTargets_.Clear();
  auto copy = [this](int to, int from) {
    constexpr int kVector = sizeof current_.accelerations[0];
    fillSteps_[fillStepCount_++] = {static_cast<std::uint8_t>(to), static_cast<std::uint8_t>(from),
                                    static_cast<std::uint16_t>(kVector * to),
                                    static_cast<std::uint16_t>(kVector * from)};
    fillTargets_.Add(to);
  };

  if (IsUnbound(kSpine2)) copy(kSpine2, kHips);
  for (int b = kRightUpLeg; b <= kLeftHand; ++b) {
    if (!IsUnbound(b)) continue;
    if (b == kLeftUpLeg) {
      copy(b, kHips);
    } else if (b == kRightShoulder || b == kLeftShoulder) {
      copy(b, kSpine2);
    } else {
      // A chain of unbound bones propagates down the limb.
      copy(b, b - 1);
    }
  }
  copy(kSpine1, kSpine2);
  copy(kSpine3, kSpine2);
  copy(kSpine, IsUnbound(kHips) ? kSpine2 : kHips);
  if (!IsUnbound(kHead)) {
    copy(kNeck, kHead);
  } else {
    copy(kNeck, kSpine2);
    copy(kHead, kSpine2);
  }
  // Thumb 1 and the in-hand bones always carry their hand's sample.
  for (int b : kRightFingerRoots) copy(b, kRightHand);
  for (int b : kLeftFingerRoots) copy(b, kLeftHand);
  for (const HandFingers& hand : kHands) {
    if (IsUnbound(hand.thumb3)) copy(hand.thumb3, hand.thumb2);
    for (const auto& finger : hand.fingers) {
      copy(finger[2], finger[1]);
      if (IsUnbound(finger[0])) copy(finger[0], finger[1]);
    }
  }

  BoneSet written;
  fillOverwritesTargets_ = true;
  for (int i = 0; i < fillStepCount_; ++i) {
    const FillStep step = fillSteps_[i];
    if (fillTargets_.Has(step.from) && !written.Has(step.from)) fillOverwritesTargets_ = false;
    written.Add(step.to);
  }
  fillTable_ = bindingTable_;
  fillStamp_ = bindingTable_ != nullptr ? bindingTable_->Stamp() : 0;
  fillPlanned_ = true;
}

}  // namespace ck
