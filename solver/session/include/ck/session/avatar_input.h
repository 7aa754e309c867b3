// An avatar's input: its sensor binding and scale table, the receiving status, and the parser
// that turns routed packets and decoded samples into half-frames.
//
// Packets and samples arrive on the data threads; the destructor waits for the calls in flight.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "CkLib/ck_library.h"
#include "CkLib/ck_solver.h"
#include "ck/input/raw_data_parse.h"
#include "ck/input/sensor_binding_table.h"
#include "ck/input/sensor_payload.h"
#include "ck/input/sensor_scale_table.h"
#include "ck/solving/state_tester.h"

namespace testsupport {
struct AvatarProbe;
}

namespace ck {

class Avatar;
class AvatarSolving;
class MultiAvatarManager;

class AvatarInput final : public IRawPackParsedHandleDelegate {
 public:
  AvatarInput(Avatar& avatar, MultiAvatarManager& manager);
  ~AvatarInput();
  AvatarInput(const AvatarInput&) = delete;
  AvatarInput& operator=(const AvatarInput&) = delete;

  const SensorBindingTable& Binding() const { return binding_; }
  const SensorScaleTable& ScaleTable() const { return scaleTable_; }
  const StateTester& ReceivingStatus() const { return stateTester_; }
  const RawDataParse& Parser() const { return *parser_; }

  // Sensor 0 unbinds the bone.
  void BindSensor(int bone, int sensorId);
  void UnbindSensor(int bone);
  void ClearBinding();
  void SetAcceleratorType(int bone, int type);
  // One packet of a bone counted for the receiving status; the counters back to zero.
  void CountReceived(int bone);
  void ResetReceivingCounters();

  // One CRC-checked 37-byte sensor packet routed to this avatar.
  void OnDevicePacket(const std::uint8_t* packet);
  // One decoded sample; -1 when its sensor is bound to no bone.
  int PushSensorSample(int frameId, const SensorData* sample);
  // The parser finishes its current frame now.
  void EmitCurrentFrame();
  // The parser hands over the half-frames it has collected.
  void EmitParsedFrames();
  // Each half-frame becomes a calibration sample or a solve, under the frame road lock.
  void OnRawPackParsed(int halfFrameId, const float (*quaternions)[4],
                       const float (*accelerations)[3], const float (*gyros)[3]) override;

  // Parser switches and resets.
  void SetHalfFrequencyMode(int on);
  void EnableLostDataFitting(int on);
  void ResetParser();
  void ClearParserFrameId();
  // One 32-byte entry per bone, as the device would have sent the state's last input frame.
  void GetExcessFrameData(const IntegralState* in, void* out) const;

 private:
  friend class Avatar;
  friend class AvatarSolving;
  friend class AvatarSettings;
  friend struct ::testsupport::AvatarProbe;

  // The parser's last frame from a restored solver state.
  void RestoreParserState(const float (*quaternions)[4], const float (*accelerations)[3],
                          const float (*gyros)[3]);
  void SetReceivingFrequency(unsigned hz) { stateTester_.SetFrequency(hz); }
  // Waits (bounded) for packet and sample calls still in flight, then drops the parser.
  void ReleaseParser();

  Avatar& avatar_;
  MultiAvatarManager& manager_;
  SensorBindingTable binding_;
  SensorScaleTable scaleTable_;
  StateTester stateTester_;
  // Previous decoded orientation of each sensor for the raw-sensor output.
  LastGoodQuaternions quaternionStates_;
  std::unique_ptr<RawDataParse> parser_;
  // Packet and sample calls in flight, waited for before the parser goes away.
  std::atomic<int> inputCallsInFlight_{0};
};

}  // namespace ck
