// Packet and sample input: from device packets and decoded samples to parsed half-frames, and
// from each half-frame to a calibration sample or a solve.
#include <cstring>

#include "ck/input/device_packet.h"
#include "ck/session/avatar.h"
#include "ck/session/multi_avatar_manager.h"

namespace ck {
namespace {

// Counts a call in flight for the destructor's wait.
class InFlight {
 public:
  explicit InFlight(std::atomic<int>& counter) : counter_(counter) { ++counter_; }
  ~InFlight() { --counter_; }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;

 private:
  std::atomic<int>& counter_;
};

}  // namespace

void Avatar::OnDevicePacket(const std::uint8_t* packet) {
  InFlight inFlight(inputCallsInFlight_);
  PushRawTextPacket(packet);
  const int bone = binding_.BoneOfSensor(packet[kSensorIdOffset]);
  if (!isValidBone(bone)) return;

  // Decoded every time so that the sensor's last good orientation stays current for a callback
  // registered later.
  DecodedSample samples[2];
  DecodeSensorPayload(quaternionStates_, packet[kSensorIdOffset], packet + kPayloadOffset, samples);
  const CallbackPair<RawSensorDataCallback>& rawSensorData = manager_.Callbacks().rawSensorData;
  if (rawSensorData) {
    for (const DecodedSample& sample : samples) {
      float acceleration[3];
      float gyro[3];
      RawToAcceleration(scaleTable_, bone, sample.rawAcceleration, acceleration);
      RawToAngularVelocity(scaleTable_, bone, sample.rawAngularRate, gyro);
      rawSensorData.function(rawSensorData.userData, packet[kSensorIdOffset], sample.quaternion,
                             acceleration, gyro);
    }
  }
  stateTester_.Count(bone);
  parser_->OnRawPacket(packet, bone);
}

int Avatar::PushSensorSample(int frameId, const SensorData* sample) {
  InFlight inFlight(inputCallsInFlight_);
  const int bone = binding_.BoneOfSensor(sample->sensorId);
  if (!isValidBone(bone)) return -1;
  stateTester_.Count(bone);
  parser_->PushSensorSample(frameId, sample->quaternion, sample->acceleration, sample->gyro, bone);
  return 0;
}

void Avatar::EmitCurrentFrame() {
  InFlight inFlight(inputCallsInFlight_);
  parser_->EmitCurrentFrame();
}

void Avatar::EmitParsedFrames() {
  InFlight inFlight(inputCallsInFlight_);
  parser_->EmitBufferedFrames();
}

void Avatar::OnRawPackParsed(int halfFrameId, const float (*quaternions)[4],
                             const float (*accelerations)[3], const float (*gyros)[3]) {
  if (calibrating_.load() != 0) {
    // Calibration frames are neither solved nor output.
    switch (calibrationPose_.load()) {
      case 0:
        bodyModel_->AddPose0Samples(quaternions, accelerations);
        break;
      case 1:
        bodyModel_->AddPose1Samples(quaternions, accelerations);
        break;
      case 2:
        bodyModel_->AddPose2Samples(quaternions);
        break;
      case 3:
        bodyModel_->AddPose3Samples(quaternions);
        break;
      default:
        break;
    }
    return;
  }

  const RoadHold frames(manager_);
  switch (combinationMode_.load()) {
    case kArmOnly:
    case kUpperBody:
      solver_->SetSensorFrame(quaternions, accelerations, gyros);
      OnCalculatedFrame(SensorOnlyFrame(halfFrameId, quaternions, accelerations, gyros));
      break;
    case kFullBody:
    case kLowerBody:
      solver_->SolveAndNotify(halfFrameId, quaternions, accelerations, gyros);
      break;
    default:
      break;
  }
}

CalculatedFrame* Avatar::SensorOnlyFrame(int halfFrameId, const float (*quaternions)[4],
                                         const float (*accelerations)[3], const float (*gyros)[3]) {
  CalculatedFrame& frame = sensorOnlyFrame_;
  frame = CalculatedFrame{};
  frame.frameIndex = halfFrameId;
  // The record only reads through these; they point at the parser's current-frame buffers.
  frame.quaternions = const_cast<float(*)[4]>(quaternions);
  frame.accelerations = const_cast<float(*)[3]>(accelerations);
  frame.angularRates = const_cast<float(*)[3]>(gyros);
  solver_->LinkLastSolve(&frame);
  return &frame;
}

void Avatar::BindSensor(int bone, int sensorId) { binding_.Bind(bone, sensorId); }

void Avatar::UnbindSensor(int bone) { binding_.Unbind(bone); }

void Avatar::ClearBinding() { binding_.Clear(); }

void Avatar::SetAcceleratorType(int bone, int type) { scaleTable_.SetAcceleratorType(bone, type); }

void Avatar::CountReceived(int bone) { stateTester_.Count(bone); }

void Avatar::ResetReceivingCounters() { stateTester_.Reset(); }

}  // namespace ck
