// Packet and sample input: from device packets and decoded samples to parsed half-frames, and
// from each half-frame to a calibration sample or a solve.
#include "ck/session/avatar_input.h"

#include <cstring>

#include "ck/input/device_packet.h"
#include "ck/session/avatar.h"
#include "ck/session/multi_avatar_manager.h"
#include "integral_state_input.h"

namespace ck {

// The parser is given pointers to this object's tables and to the manager's feeding switch, so
// later changes to the binding or the scales need no new setup. Its parsed half-frames come back
// through OnRawPackParsed.
AvatarInput::AvatarInput(Avatar& avatar, MultiAvatarManager& manager)
    : avatar_(avatar), manager_(manager) {
  ResetLastGoodQuaternions(quaternionStates_);
  binding_.Clear();
  scaleTable_.SetAllAcceleratorTypes(0);
  stateTester_.SetFrequency(96);
  parser_ = std::make_unique<RawDataParse>();
  parser_->SetDelegate(this);
  parser_->SetScaleTable(&scaleTable_);
  parser_->SetBindingTable(&binding_);
  parser_->SetFeedingFlag(&manager_.Switches().feeding);
}

AvatarInput::~AvatarInput() { ReleaseParser(); }

// May be called ahead of the destructor; the second call finds no parser and returns. New input
// has to be stopped beforehand, because the methods that use the parser do not test it for null.
void AvatarInput::ReleaseParser() {
  if (parser_ == nullptr) return;
  // A packet or sample may still be on its way through the parser on another thread: the parser
  // goes once the last of them has left, however long that takes.
  callsInFlight_.WaitUntilNone();
  parser_.reset();
}

// A packet goes to the text export first, even when its sensor is not bound. A bound one is then
// decoded, offered to the raw data callback, counted, and handed on in its raw form to the feed or
// straight to the parser.
void AvatarInput::OnDevicePacket(const std::uint8_t* packet) {
  // Counts this call until it returns by whichever path; ReleaseParser waits for that count.
  const CallsInFlight::Entry inFlight(callsInFlight_);
  avatar_.Outputs().PushRawTextPacket(packet);
  const int bone = binding_.BoneOfSensor(packet[kSensorIdOffset]);
  if (!isValidBone(bone)) return;

  // Decoded every time so that the sensor's last good orientation stays current for a callback
  // registered later.
  DecodedSample samples[2];
  // One packet carries two samples. The decoder also gets the last good orientations, which is why
  // it runs without a callback as well.
  DecodeSensorPayload(quaternionStates_, packet[kSensorIdOffset], packet + kPayloadOffset, samples);
  const CallbackPair<RawSensorDataCallback>& rawSensorData = manager_.Callbacks().rawSensorData;
  if (rawSensorData) {
    for (const DecodedSample& sample : samples) {
      float acceleration[3];
      float gyro[3];
      // Scaling depends on the bone's entry in the scale table. These values serve the callback
      // alone; the parser gets the untouched packet.
      RawToAcceleration(scaleTable_, bone, sample.rawAcceleration, acceleration);
      RawToAngularVelocity(scaleTable_, bone, sample.rawAngularRate, gyro);
      rawSensorData.function(rawSensorData.userData, packet[kSensorIdOffset], sample.quaternion,
                             acceleration, gyro);
    }
  }
  stateTester_.Count(bone);
  // Loaded once, so that the null test and the call see the same feed even if another thread
  // replaces it in between.
  if (IParserFeed* feed = feed_.load()) {
    feed->Feed(packet, bone);
    return;
  }
  parser_->OnRawPacket(packet, bone);
}

// The way back from a feed into the parser. It makes its own entry because the feed may call from
// another thread, after OnDevicePacket has returned and its entry is gone.
void AvatarInput::ParseFedPacket(const std::uint8_t* packet, int bone) {
  const CallsInFlight::Entry inFlight(callsInFlight_);
  parser_->OnRawPacket(packet, bone);
}

// Takes samples that are already decoded, so there is no raw data callback and no detour through
// the feed. A sensor that is not bound gives -1 and is not counted.
int AvatarInput::PushSensorSample(int frameId, const SensorData* sample) {
  const CallsInFlight::Entry inFlight(callsInFlight_);
  const int bone = binding_.BoneOfSensor(sample->sensorId);
  if (!isValidBone(bone)) return -1;
  stateTester_.Count(bone);
  parser_->PushSensorSample(frameId, sample->quaternion, sample->acceleration, sample->gyro, bone);
  return 0;
}

void AvatarInput::EmitCurrentFrame() {
  const CallsInFlight::Entry inFlight(callsInFlight_);
  parser_->EmitCurrentFrame();
}

void AvatarInput::EmitParsedFrames() {
  const CallsInFlight::Entry inFlight(callsInFlight_);
  parser_->EmitBufferedFrames();
}

// Where a parsed half-frame goes either to calibration or to the solver, depending on whether a
// pose is being collected.
void AvatarInput::OnRawPackParsed(int halfFrameId, const float (*quaternions)[4],
                                  const float (*accelerations)[3], const float (*gyros)[3]) {
  // Calibration frames are neither solved nor output.
  if (avatar_.Calibration().CollectPoseSamples(quaternions, accelerations)) return;
  if (feed_.load() != nullptr) {
    // The feed's owner holds the road for this solving thread.
    avatar_.Solving().Run(halfFrameId, quaternions, accelerations, gyros);
    return;
  }
  // Held until Run returns, so that a format change, which takes the same hold, cannot fall into
  // the middle of a solve.
  const RoadHold frames(manager_);
  avatar_.Solving().Run(halfFrameId, quaternions, accelerations, gyros);
}

void AvatarInput::RestoreParserState(const float (*quaternions)[4], const float (*accelerations)[3],
                                     const float (*gyros)[3]) {
  parser_->SetState(quaternions, accelerations, gyros);
}

void AvatarInput::BindSensor(int bone, int sensorId) { binding_.Bind(bone, sensorId); }

void AvatarInput::UnbindSensor(int bone) { binding_.Unbind(bone); }

void AvatarInput::ClearBinding() { binding_.Clear(); }

void AvatarInput::SetAcceleratorType(int bone, int type) {
  scaleTable_.SetAcceleratorType(bone, type);
}

void AvatarInput::CountReceived(int bone) { stateTester_.Count(bone); }

void AvatarInput::ResetReceivingCounters() { stateTester_.Reset(); }

// The parser takes the new mode first, and the BVH frame time is brought up to date after it.
void AvatarInput::SetHalfFrequencyMode(int on) {
  parser_->SetHalfFrequencyMode(on != 0);
  avatar_.Settings().UpdateBvhFrameTime();
}

void AvatarInput::EnableLostDataFitting(int on) { parser_->SetLostDataFitting(on != 0); }

void AvatarInput::ResetParser() { parser_->Reset(); }

void AvatarInput::ClearParserFrameId() { parser_->ClearFrameId(); }

// Writes one 32-byte entry for each bone, so the buffer behind out must hold kBoneCount of them.
// Bones without a sensor get an entry of zeros, which keeps the position in the buffer equal to
// the bone index.
void AvatarInput::GetExcessFrameData(const IntegralState* in, void* out) const {
  static_assert(sizeof(SensorData) == 32, "one 32-byte entry per bone");
  auto* entries = static_cast<SensorData*>(out);
  for (int bone = 0; bone < kBoneCount; ++bone) {
    SensorData entry{};
    entry.sensorId = binding_.SensorOfBone(bone);
    if (entry.sensorId != 0) {
      float acceleration[3];
      float gyro[3];
      const auto at = static_cast<std::size_t>(bone);
      // The offsets count bytes: a quaternion takes 16 and a vector 12, so bone 2 starts 32 bytes
      // into the quaternions and 24 bytes into each vector block.
      loadStateFloats(*in, kStateQuaternionsOffset + 16 * at, entry.quaternion, 4);
      loadStateFloats(*in, kStateAccelerationsOffset + 12 * at, acceleration, 3);
      loadStateFloats(*in, kStateAngularRatesOffset + 12 * at, gyro, 3);
      // The state holds scaled values. They go back to raw units through the same scale table that
      // turned raw samples into them.
      AccelerationToRaw(scaleTable_, bone, acceleration, entry.acceleration);
      AngularVelocityToRaw(scaleTable_, bone, gyro, entry.gyro);
    }
    std::memcpy(&entries[bone], &entry, sizeof entry);
  }
}

}  // namespace ck
